#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class PreviewPlayer;

// The preview control the start screen hosts: a container for the Flash movie player, which
// lives in a module of its own (see PlayerInterface.h).
//
// Its life: created while the start screen is built (the player module is found by the class
// identifier and the player made; failing that, EOleSysError); the saved state is held aside
// unread; activate() on the first showing hands the state to the player, with the movie file
// and whether it plays sound (the setting Preview/Sound, true by default), and lets it put its
// window in place (EOleError when that fails); it then runs undisturbed by hiding and showing;
// the destructor closes the player without saving.
class FlashControl final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString savedState READ savedStateResource WRITE setSavedStateResource)
public:
    static constexpr auto classId = "{D27CDB6E-AE6D-11CF-96B8-444553540000}";

    explicit FlashControl(QWidget* parent = nullptr);
    ~FlashControl() override;
    FlashControl(const FlashControl&) = delete;
    FlashControl& operator=(const FlashControl&) = delete;

    // The resource that holds the saved state; it is read now and held aside.
    QString savedStateResource() const { return savedStateResource_; }
    void setSavedStateResource(const QString& resource);
    const QByteArray& savedState() const { return savedState_; }

    void activate();
    bool isActive() const { return playerWindow_ != nullptr; }
    QWidget* playerWindow() const { return playerWindow_; }

    // The movie to play: the setting Preview/Movie, by default "flash檔案/mation.swf" in the
    // executable's folder, or in the installed data folder (<prefix>/share/quvantel) when only
    // that one holds it.
    static QString movieFile();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<PreviewPlayer> player_;
    QString savedStateResource_;
    QByteArray savedState_;
    QPointer<QWidget> playerWindow_;
};

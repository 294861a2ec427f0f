// A stand-in player for tests, serving the Flash control's class identifier. Its behaviour
// follows the movie's file name: "refuse.swf" refuses the state, "nowindow.swf" activates
// without a window; anything else shows an empty window.

#include "PlayerInterface.h"

#include <QObject>
#include <QWidget>

namespace {

class TestPlayer final : public PreviewPlayer {
public:
    bool load(const QVariantMap& state) override {
        movie_ = state.value(QStringLiteral("MovieFile")).toString();
        return !movie_.endsWith(QStringLiteral("refuse.swf"));
    }
    QWidget* activate(QWidget* site) override {
        return movie_.endsWith(QStringLiteral("nowindow.swf")) ? nullptr : new QWidget(site);
    }
    void close() override {}

private:
    QString movie_;
};

} // namespace

class TestPlayerPlugin final : public QObject, public PreviewPlayerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PreviewPlayerFactory_iid FILE "test-player.json")
    Q_INTERFACES(PreviewPlayerFactory)
public:
    std::unique_ptr<PreviewPlayer> create() override { return std::make_unique<TestPlayer>(); }
};

#include "TestPlayer.moc"

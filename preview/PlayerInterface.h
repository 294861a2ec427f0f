#pragma once

#include <QVariantMap>
#include <QtPlugin>

#include <memory>

class QWidget;

// The boundary between the preview control, which the start screen hosts, and the player
// module, a Qt plugin loaded at run time. The plugin's metadata carries "ClassId", the class
// identifier of the control it serves; the host looks modules up by that identifier.
class PreviewPlayer {
public:
    virtual ~PreviewPlayer() = default;
    // Gives the player its saved state: the block's items by name ("Movie", "Quality",
    // "Play", ...), plus "MovieFile", the local file to play. False when it can't take them.
    virtual bool load(const QVariantMap& state) = 0;
    // In-place activation: the player makes its window as a child of `site`, which it then
    // fills. Returns that window, or nullptr when it has none.
    virtual QWidget* activate(QWidget* site) = 0;
    // Ends the player without saving anything.
    virtual void close() = 0;
};

class PreviewPlayerFactory {
public:
    virtual ~PreviewPlayerFactory() = default;
    virtual std::unique_ptr<PreviewPlayer> create() = 0;
};

#define PreviewPlayerFactory_iid "org.quvantel.PreviewPlayerFactory/1"
Q_DECLARE_INTERFACE(PreviewPlayerFactory, PreviewPlayerFactory_iid)

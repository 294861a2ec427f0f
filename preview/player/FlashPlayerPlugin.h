#pragma once

#include "PlayerInterface.h"

#include <QObject>

// The player module: serves the Flash control's class identifier.
class FlashPlayerPlugin final : public QObject, public PreviewPlayerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PreviewPlayerFactory_iid FILE "flash-player.json")
    Q_INTERFACES(PreviewPlayerFactory)
public:
    std::unique_ptr<PreviewPlayer> create() override;
};

#include "FlashPlayerPlugin.h"

#include "FlashPlayer.h"

std::unique_ptr<PreviewPlayer> FlashPlayerPlugin::create() {
    return std::make_unique<FlashPlayer>();
}

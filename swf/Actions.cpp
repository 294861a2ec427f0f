#include "Actions.h"

#include <algorithm>

namespace swf {

std::optional<std::vector<TimelineAction>> simpleActions(std::span<const std::uint8_t> block) {
    std::vector<TimelineAction> actions;
    std::size_t at = 0;
    while (at < block.size()) {
        const std::uint8_t code = block[at++];
        if (code == 0x00) {
            return actions;
        }
        std::span<const std::uint8_t> data;
        if (code >= 0x80) {
            if (block.size() - at < 2) {
                return std::nullopt;
            }
            const std::size_t length = block[at] | (block[at + 1] << 8);
            at += 2;
            if (block.size() - at < length) {
                return std::nullopt;
            }
            data = block.subspan(at, length);
            at += length;
        }
        switch (code) {
        case 0x07:
            actions.push_back({TimelineAction::Stop, 0, {}});
            break;
        case 0x06:
            actions.push_back({TimelineAction::Play, 0, {}});
            break;
        case 0x04:
            actions.push_back({TimelineAction::NextFrame, 0, {}});
            break;
        case 0x05:
            actions.push_back({TimelineAction::PreviousFrame, 0, {}});
            break;
        case 0x81:
            if (data.size() != 2) {
                return std::nullopt;
            }
            actions.push_back({TimelineAction::GoToFrame, data[0] | (data[1] << 8), {}});
            break;
        case 0x8C: {
            // The label is a zero-terminated string filling the record.
            if (data.empty() || std::find(data.begin(), data.end(), 0) != data.end() - 1) {
                return std::nullopt;
            }
            actions.push_back(
                {TimelineAction::GoToLabel, 0, std::string(data.begin(), data.end() - 1)});
            break;
        }
        default:
            return std::nullopt;
        }
    }
    // A block may end without its closing 0 where its tag ends.
    return actions;
}

std::optional<std::vector<TimelineAction>> simpleActions(const QByteArray& block) {
    return simpleActions(std::span(reinterpret_cast<const std::uint8_t*>(block.constData()),
                                   static_cast<std::size_t>(block.size())));
}

} // namespace swf

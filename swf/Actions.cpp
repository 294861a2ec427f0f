#include "Actions.h"

#include "ByteReader.h"

namespace swf {

namespace {

// The block's actions up to its closing 0 or its end; throws ReadError for a truncated record.
std::optional<std::vector<TimelineAction>> readActions(ByteReader& in) {
    std::vector<TimelineAction> actions;
    while (!in.atEnd()) {
        const std::uint8_t code = in.u8();
        if (code == 0x00) {
            return actions;
        }
        ByteReader data;
        if (code >= 0x80) {
            data = in.sub(in.u16LE());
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
            actions.push_back({TimelineAction::GoToFrame, data.u16LE(), {}});
            break;
        case 0x8C: {
            // The label is a zero-terminated string filling the record.
            const QByteArray label = data.cString();
            if (!data.atEnd()) {
                return std::nullopt;
            }
            actions.push_back({TimelineAction::GoToLabel, 0, label.toStdString()});
            break;
        }
        default:
            return std::nullopt;
        }
    }
    // A block may end without its closing 0 where its tag ends.
    return actions;
}

} // namespace

std::optional<std::vector<TimelineAction>> simpleActions(std::span<const std::uint8_t> block) {
    ByteReader in(block.data(), block.size());
    try {
        return readActions(in);
    } catch (const ReadError&) {
        return std::nullopt;
    }
}

std::optional<std::vector<TimelineAction>> simpleActions(const QByteArray& block) {
    return simpleActions(std::span(reinterpret_cast<const std::uint8_t*>(block.constData()),
                                   static_cast<std::size_t>(block.size())));
}

} // namespace swf

/*
 * Turns the preview's saved-state block into typed items and back. parse() checks size, tag,
 * version and extent in that order, then reads items through BlockReader until the block ends, and
 * the first fault throws through corrupt(). serialize() writes the same layout, so a parsed state
 * comes out byte for byte as it went in. properties() pairs the items with itemNames by position.
 */
#include "SavedState.h"

#include "OleError.h"

#include "ByteReader.h"

#include <QtEndian>

#include <type_traits>

// The position is the key: item i of a block gets name i, so inserting or reordering a name shifts
// the meaning of the ones after it.
const QList<QString> SavedState::itemNames = {
    QStringLiteral("Movie"),      QStringLiteral("Src"),      QStringLiteral("WMode"),
    QStringLiteral("Play"),       QStringLiteral("Loop"),     QStringLiteral("Quality"),
    QStringLiteral("SAlign"),     QStringLiteral("Menu"),     QStringLiteral("Base"),
    QStringLiteral("AllowScriptAccess"), QStringLiteral("Scale"), QStringLiteral("DeviceFont"),
    QStringLiteral("EmbedMovie"), QStringLiteral("BGColor"),  QStringLiteral("SWRemote"),
    QStringLiteral("MovieData"),  QStringLiteral("FlashVars"),
};

namespace {

[[noreturn]] void corrupt(const QString& what, qsizetype offset) {
    const QString message =
        QStringLiteral("The preview's saved state is corrupt: %1 at byte %2").arg(what).arg(offset);
    throw EOleError(message.toStdU16String());
}

// The block's fields, read through the bounded reader: a field either is read whole or names
// the fault with the byte it starts at.
class BlockReader {
public:
    explicit BlockReader(const QByteArray& block) : in_(block) {}

    qsizetype offset() const { return static_cast<qsizetype>(in_.position()); }
    bool atEnd() const { return in_.atEnd(); }

    std::uint16_t u16LE(const char* what) {
        return field(what, [this] { return in_.u16LE(); });
    }
    std::uint32_t u32LE(const char* what) {
        return field(what, [this] { return in_.u32LE(); });
    }
    QString utf16LE(std::size_t units, const char* what) {
        // Taking the bytes as a sub-reader first makes an overlong count fail here, before a
        // string of that size is allocated.
        swf::ByteReader text = field(what, [&] { return in_.sub(units * 2); });
        QString out(static_cast<qsizetype>(units), Qt::Uninitialized);
        for (QChar& c : out) {
            c = QChar(text.u16LE());
        }
        return out;
    }

private:
    template <typename Read> std::invoke_result_t<Read> field(const char* what, Read read) {
        try {
            return read();
        } catch (const swf::ReadError&) {
            // The offset is asked for after the read has failed, so it names the field's first
            // byte as long as a failed read leaves in_ where it was. corrupt() doesn't return, so
            // no value is needed here.
            corrupt(QStringLiteral("%1 runs past the end").arg(QLatin1String(what)), offset());
        }
    }

    swf::ByteReader in_;
};

void putU16(QByteArray& out, std::uint16_t v) {
    char bytes[2];
    qToLittleEndian(v, bytes);
    out.append(bytes, 2);
}

void putU32(QByteArray& out, std::uint32_t v) {
    char bytes[4];
    qToLittleEndian(v, bytes);
    out.append(bytes, 4);
}

} // namespace

SavedState SavedState::parse(const QByteArray& block) {
    if (block.size() > maximumSize) {
        corrupt(QStringLiteral("a block of %1 bytes is too large").arg(block.size()), 0);
    }
    BlockReader in(block);
    if (in.u32LE("the tag") != tag) {
        corrupt(QStringLiteral("wrong tag"), 0);
    }
    if (const auto v = in.u32LE("the version"); v != version) {
        corrupt(QStringLiteral("unknown version %1").arg(v, 8, 16, QLatin1Char('0')), 4);
    }
    SavedState state;
    const auto width = in.u32LE("the extent");
    const auto height = in.u32LE("the extent");
    // QSize holds signed ints; refusing values with the top bit set keeps the casts below exact.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        corrupt(QStringLiteral("negative extent"), 8);
    }
    state.extent = QSize(static_cast<int>(width), static_cast<int>(height));
    while (!in.atEnd()) {
        // Faults in an item's content are reported at the item's type code, while a field cut
        // short is reported by BlockReader at its own position.
        const qsizetype start = in.offset();
        Item item;
        item.type = in.u16LE("an item's type");
        if (item.type == textType) {
            const std::uint32_t bytes = in.u32LE("a text's length");
            // The count includes the two-byte terminator: 2 is an empty text, 6 is two units. A
            // count of 0 would make the subtraction below wrap round.
            if (bytes < 2 || bytes % 2 != 0) {
                corrupt(QStringLiteral("a text of %1 bytes").arg(bytes), start);
            }
            // The count is not trusted: the read below checks it against the block first.
            const QString text = in.utf16LE(bytes / 2 - 1, "a text");
            if (in.u16LE("a text's terminator") != 0) {
                corrupt(QStringLiteral("a text without its terminator"), start);
            }
            item.value = text;
        } else if (item.type == flagType) {
            const std::uint16_t flag = in.u16LE("a flag");
            if (flag != 0 && flag != 0xFFFF) {
                corrupt(QStringLiteral("a flag of value %1").arg(flag), start);
            }
            item.value = flag != 0;
        } else {
            // An unknown type has no known length, so the items after it couldn't be found.
            corrupt(QStringLiteral("an item of unknown type %1").arg(item.type), start);
        }
        state.items.append(item);
    }
    return state;
}

QByteArray SavedState::serialize() const {
    QByteArray out;
    putU32(out, tag);
    putU32(out, version);
    // A default QSize is -1 by -1, which parse() refuses as negative; set the extent before
    // serializing.
    putU32(out, static_cast<std::uint32_t>(extent.width()));
    putU32(out, static_cast<std::uint32_t>(extent.height()));
    for (const Item& item : items) {
        putU16(out, item.type);
        if (item.type == textType) {
            const QString text = item.value.toString();
            putU32(out, static_cast<std::uint32_t>(text.size() * 2 + 2));
            for (QChar c : text) {
                putU16(out, c.unicode());
            }
            putU16(out, 0);
        } else {
            putU16(out, item.value.toBool() ? 0xFFFF : 0);
        }
    }
    return out;
}

QVariantMap SavedState::properties() const {
    QVariantMap named;
    // Stops at the shorter list: a short block yields fewer names, and items past the last name
    // are left out.
    for (qsizetype i = 0; i < items.size() && i < itemNames.size(); ++i) {
        named.insert(itemNames[i], items[i].value);
    }
    return named;
}

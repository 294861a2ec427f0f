#include "SavedState.h"

#include "OleError.h"

#include <QtEndian>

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

// Reads little-endian values from a block; a read either succeeds whole or reports the fault.
class BlockReader {
public:
    explicit BlockReader(const QByteArray& block) : block_(block) {}

    qsizetype offset() const { return offset_; }
    bool atEnd() const { return offset_ == block_.size(); }

    std::uint16_t u16LE(const char* what) {
        need(2, what);
        const auto v = qFromLittleEndian<std::uint16_t>(block_.constData() + offset_);
        offset_ += 2;
        return v;
    }
    std::uint32_t u32LE(const char* what) {
        need(4, what);
        const auto v = qFromLittleEndian<std::uint32_t>(block_.constData() + offset_);
        offset_ += 4;
        return v;
    }
    QString utf16LE(qsizetype units, const char* what) {
        need(units * 2, what);
        QString text(units, Qt::Uninitialized);
        for (qsizetype i = 0; i < units; ++i) {
            text[i] = QChar(qFromLittleEndian<std::uint16_t>(block_.constData() + offset_ + 2 * i));
        }
        offset_ += units * 2;
        return text;
    }

private:
    void need(qsizetype bytes, const char* what) const {
        if (bytes > block_.size() - offset_) {
            corrupt(QStringLiteral("%1 runs past the end").arg(QLatin1String(what)), offset_);
        }
    }

    const QByteArray& block_;
    qsizetype offset_ = 0;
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
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        corrupt(QStringLiteral("negative extent"), 8);
    }
    state.extent = QSize(static_cast<int>(width), static_cast<int>(height));
    while (!in.atEnd()) {
        const qsizetype start = in.offset();
        Item item;
        item.type = in.u16LE("an item's type");
        if (item.type == textType) {
            const std::uint32_t bytes = in.u32LE("a text's length");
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
    for (qsizetype i = 0; i < items.size() && i < itemNames.size(); ++i) {
        named.insert(itemNames[i], items[i].value);
    }
    return named;
}

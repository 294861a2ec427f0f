#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>

// The preview control's saved state, the block the form hands it at start-up.
//
//   u32 tag 0x55665567, u32 version 0x00000300, u32 x u32 design extent (0.01 mm),
//   then items to the end of the block, each a u16 type code and a value:
//     type 8   text: u32 byte count (terminator included), UTF-16 units, u16 0 terminator
//     type 11  flag: u16, 0xFFFF yes, 0 no
// All numbers little-endian. The items stand in a fixed order whose names are itemNames;
// items past the named ones are kept but carry no meaning here.
struct SavedState {
    struct Item {
        std::uint16_t type = 0;
        QVariant value; // QString for texts, bool for flags
    };

    static constexpr std::uint32_t tag = 0x55665567;
    static constexpr std::uint32_t version = 0x00000300;
    static constexpr std::uint16_t textType = 8;
    static constexpr std::uint16_t flagType = 11;
    // No saved state of this control comes near this size; larger blocks are refused unread.
    static constexpr qsizetype maximumSize = 64 * 1024;
    static const QList<QString> itemNames;

    QSize extent; // hundredths of a millimetre
    QList<Item> items;

    // Checks and reads a block; throws EOleError naming the fault when it is not a valid one.
    static SavedState parse(const QByteArray& block);
    QByteArray serialize() const;
    // The named items, name -> value.
    QVariantMap properties() const;
};

#pragma once

#include "Movie.h"

#include <QImage>

namespace swf {

// Bitmaps larger than this many pixels are refused: 4096 x 4096 ARGB is 64 MiB, beyond what
// any movie of the era holds and enough to stop a forged size from exhausting memory.
inline constexpr std::int64_t kMaxBitmapPixels = 4096 * 4096;

// Decodes a bitmap character into premultiplied ARGB. Returns a null image (and sets *error)
// when the data is corrupt or too large.
QImage decodeBitmap(const Bitmap& bitmap, const QByteArray& jpegTables, std::string* error);

} // namespace swf

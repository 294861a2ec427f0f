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

// Smooths the seams of a JPEG's 8 x 8 blocks by `strength` (0 nothing, 1 whole). At each block
// edge, per channel, a step d = q0 - p0 between the pixels p1 p0 | q0 q1 across it that is at
// most kDeblockLimit (smaller steps are the blocks' own, larger ones the picture's edges) is
// spread over the four: p1 + d s/8, p0 + 3 d s/8, q0 - 3 d s/8, q1 - d s/8, rounded; at full
// strength the step becomes an even ramp of d/4 a pixel. Columns first, then rows. (The
// format gives the strength only; this filter is ours.)
//   row 100 x8 | 120 x8, strength 1   -> ... 100 100 103 108 | 113 118 120 ...
//   row 100 x8 | 200 x8, any strength -> unchanged (a step of 100 is the picture's)
inline constexpr int kDeblockLimit = 32;
void deblock(QImage& image, double strength);

} // namespace swf

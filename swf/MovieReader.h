#pragma once

#include "Movie.h"

#include <QByteArray>
#include <QString>

namespace swf {

// Reads a whole movie. Throws ReadError when the file cannot be a movie at all (signature,
// version 0, compressed body, header); damage inside the tags only adds warnings: a bad tag is
// skipped, a tag claiming more bytes than remain ends the movie where it starts.
Movie readMovie(const QByteArray& file);

// Reads the movie in the file at `path`, as the command-line tools do. Throws ReadError, its
// message starting with the path, when the file cannot be opened, is larger than any movie
// can be (kMaxUncompressedSize), or cannot be a movie.
Movie readMovieFile(const QString& path);

// Name of a tag code, for warnings ("DefineShape3"), or "tag <code>" when unknown.
std::string tagName(int code);

} // namespace swf

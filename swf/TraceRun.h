#pragma once

#include "Movie.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <string>

namespace swf {

// A headless run of a movie's scripts: `frames` frames from the start (the first is frame 1),
// or fewer when a script calls fscommand("quit") (in any letter case, also through getURL's
// "FSCommand:quit"): the run then ends with the frame it was called in.
struct TraceRun {
    QByteArray output; // every trace line as UTF-8, each followed by '\n'
    int framesPlayed = 0;
    bool quit = false;
};

struct TraceRunEvents {
    // Other fscommand and getURL requests, and warnings, for the caller to report.
    std::function<void(const QString& command, const QString& args)> fsCommand;
    std::function<void(const QString& url, const QString& target)> getUrl;
    std::function<void(const std::string& message)> warning;
};

TraceRun traceRun(std::shared_ptr<const Movie> movie, int frames, const TraceRunEvents& events = {});

} // namespace swf

#include "TraceRun.h"

#include "Player.h"
#include "avm1/Value.h"

namespace swf {

TraceRun traceRun(std::shared_ptr<const Movie> movie, int frames, const TraceRunEvents& events) {
    TraceRun run;
    Player player(std::move(movie));
    Player::Events e;
    e.trace = [&run](const QString& line) {
        run.output += avm1::traceBytes(line);
        run.output += '\n';
    };
    e.fsCommand = [&run, &events](const QString& command, const QString& args) {
        if (command.compare(QStringLiteral("quit"), Qt::CaseInsensitive) == 0) {
            run.quit = true;
        } else if (events.fsCommand) {
            events.fsCommand(command, args);
        }
    };
    e.getUrl = events.getUrl;
    e.warning = events.warning;
    player.setEvents(std::move(e));
    while (run.framesPlayed < frames && !run.quit) {
        player.tick();
        ++run.framesPlayed;
    }
    return run;
}

} // namespace swf

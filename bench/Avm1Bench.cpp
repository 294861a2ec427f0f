// Speed of the ActionScript machine: a timeline script looping over simple actions (arithmetic,
// variable reads and writes, a function call), run on the root clip of a player. Reports actions
// per second (items_per_second), per SWF version since names ignore case before SWF 7. Then the
// real-world movies of the corpus, each played 300 frames with its scripts and without drawing:
// the median and the worst time of one frame (the timeline and its scripts), over all movies.
//
//   avm1-bench [Google Benchmark options]
#include "ActionAssembler.h"
#include "MovieReader.h"
#include "Player.h"
#include "avm1/Vm.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// 50000 rounds of: x = (x * 3 + 7) % 1000; y = f(x) (f returns its argument plus one);
// i = i + 1, and the loop's test and jumps.
const char kLoop[] = R"(
    constants 'i', 'x', 'y', 'f', 'a'
    function f(a) push c:4; getvariable; increment; return end
    push c:0, 0; setvariable
    push c:1, 1; setvariable
    top: push c:0; getvariable; push 50000; less2; not; if done
    push c:1, c:1; getvariable; push 3; multiply; push 7; add2; push 1000; modulo; setvariable
    push c:2, c:1; getvariable; push 1, c:3; callfunction; setvariable
    push c:0, c:0; getvariable; increment; setvariable
    jump top
    done:
)";

void runLoop(benchmark::State& state) {
    const int version = static_cast<int>(state.range(0));
    auto movie = std::make_shared<const swf::Movie>(swf::readMovie(
        swftest::movie(swftest::showFrame() + swftest::end(), version)));
    swf::Player player(movie);
    player.tick();
    auto block = std::make_shared<const QByteArray>(swftest::ActionAssembler::assemble(kLoop));
    swf::avm1::Vm& vm = player.vm();
    std::uint64_t actions = 0;
    for (auto _ : state) {
        vm.beginFrame(); // each pass is a frame of its own, within the frame's budget
        vm.runActions(block, vm.root);
        actions += vm.actionsRun();
        vm.collect();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(actions));
}

void realWorldFrames(benchmark::State& state) {
    const QString dir = QStringLiteral(QUVANTEL_SWF_CORPUS) + QStringLiteral("/wild");
    std::vector<std::shared_ptr<const swf::Movie>> movies;
    QStringList names;
    for (const QString& name : QDir(dir).entryList({QStringLiteral("*.swf")}, QDir::Files)) {
        QFile file(dir + u'/' + name);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        try {
            movies.push_back(std::make_shared<const swf::Movie>(swf::readMovie(file.readAll())));
            names << name;
        } catch (const std::exception&) {
        }
    }
    if (movies.empty()) {
        state.SkipWithError("no real-world movies in the corpus");
        return;
    }
    std::vector<double> frameMs;
    double worst = -1;
    QString worstAt;
    for (auto _ : state) {
        frameMs.clear();
        for (std::size_t m = 0; m < movies.size(); ++m) {
            swf::Player player(movies[m]);
            for (int f = 0; f < 300; ++f) {
                const auto start = std::chrono::steady_clock::now();
                player.tick();
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
                frameMs.push_back(ms);
                if (ms > worst) {
                    worst = ms;
                    worstAt = names[static_cast<qsizetype>(m)] + QStringLiteral(" frame ") +
                              QString::number(f + 1);
                }
            }
        }
    }
    // The worst frame's movie, to look into.
    state.SetLabel(worstAt.toStdString());
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["median_frame_ms"] = frameMs[frameMs.size() / 2];
    state.counters["worst_frame_ms"] = frameMs.back();
    state.counters["movies"] = static_cast<double>(movies.size());
}

} // namespace

BENCHMARK(runLoop)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(realWorldFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// Text fields of the real-world movies measure device fonts, which needs a QGuiApplication; the
// offscreen platform needs no display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

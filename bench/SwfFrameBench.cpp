// Frame times of the SWF player: every reference and real-world movie of the corpus played from
// its start and drawn at its stage size, one frame per iteration. Reports the median and 95th
// percentile frame time (reading excluded) and how many shapes were turned into paths per
// frame drawn (each character once, so it falls towards 0 as a movie plays).
//
//   swf-bench [--corpus DIR] [--frames-per-movie N] [Google Benchmark options]
#include "ByteReader.h"
#include "MovieReader.h"
#include "Player.h"
#include "Renderer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Playing {
    std::shared_ptr<swf::Movie> movie;
    std::unique_ptr<swf::Player> player;
    std::unique_ptr<swf::Renderer> renderer;
    QImage target;
    int framesLeft = 0;
};

std::vector<QString> moviesIn(const QString& dir, bool caseFolders) {
    std::vector<QString> out;
    const QDir d(dir);
    if (caseFolders) {
        for (const QString& c : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            out.push_back(d.filePath(c + QStringLiteral("/movie.swf")));
        }
    } else {
        for (const QString& f : d.entryList({QStringLiteral("*.swf")}, QDir::Files, QDir::Name)) {
            out.push_back(d.filePath(f));
        }
    }
    return out;
}

std::vector<Playing> load(const std::vector<QString>& files, int framesPerMovie, int* total) {
    std::vector<Playing> out;
    *total = 0;
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            continue;
        }
        Playing p;
        try {
            p.movie = std::make_shared<swf::Movie>(swf::readMovie(f.readAll()));
        } catch (const swf::ReadError&) {
            continue;
        }
        p.player = std::make_unique<swf::Player>(p.movie);
        p.renderer = std::make_unique<swf::Renderer>(p.movie);
        const QSizeF stage = p.movie->stageSizePixels();
        p.target = QImage(std::clamp(qRound(stage.width()), 1, 2048),
                          std::clamp(qRound(stage.height()), 1, 2048),
                          QImage::Format_ARGB32_Premultiplied);
        p.framesLeft = std::min(framesPerMovie, std::max(1, p.movie->root.length()));
        *total += p.framesLeft;
        out.push_back(std::move(p));
    }
    return out;
}

void frames(benchmark::State& state, std::vector<Playing>* movies) {
    std::vector<double> times;
    std::size_t current = 0;
    long conversions = 0;
    for (auto _ : state) {
        while (movies->at(current).framesLeft == 0) {
            current = (current + 1) % movies->size();
        }
        Playing& p = (*movies)[current];
        const int before = p.renderer->shapesConverted();
        const auto start = std::chrono::steady_clock::now();
        p.player->tick();
        {
            QPainter painter(&p.target);
            p.renderer->render(painter, p.player->root(),
                               swf::Renderer::stageTransform(p.movie->frameRect, p.target.size()),
                               p.target.rect());
        }
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(p.target.constBits());
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        conversions += p.renderer->shapesConverted() - before;
        --p.framesLeft;
        current = (current + 1) % movies->size();
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
        state.counters["frames"] = static_cast<double>(times.size());
        state.counters["paths_per_frame"] = double(conversions) / double(times.size());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QString corpus = QStringLiteral(QUVANTEL_SWF_CORPUS);
    int framesPerMovie = 200;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--corpus" && i + 1 < argc) {
            corpus = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--frames-per-movie" && i + 1 < argc) {
            framesPerMovie = std::max(1, std::atoi(argv[++i]));
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    QGuiApplication app(restCount, rest.data());
    int referenceFrames = 0, wildFrames = 0;
    std::vector<Playing> reference = load(moviesIn(corpus + QStringLiteral("/reference"), true),
                                          framesPerMovie, &referenceFrames);
    std::vector<Playing> wild =
        load(moviesIn(corpus + QStringLiteral("/wild"), false), framesPerMovie, &wildFrames);
    if (reference.empty() && wild.empty()) {
        std::fprintf(stderr, "swf-bench: no movies under %s\n", qPrintable(corpus));
        return 1;
    }
    if (referenceFrames > 0) {
        benchmark::RegisterBenchmark("ReferenceFrames", frames, &reference)
            ->Iterations(referenceFrames)
            ->Unit(benchmark::kMillisecond);
    }
    if (wildFrames > 0) {
        benchmark::RegisterBenchmark("WildFrames", frames, &wild)
            ->Iterations(wildFrames)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reference.clear();
    wild.clear();
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}

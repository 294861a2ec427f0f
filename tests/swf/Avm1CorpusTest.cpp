// The ActionScript trace corpus: every case played by its run rule (run.frames frames, ended
// early by fscommand("quit")) and its trace output compared byte for byte with what Flash Player
// printed, NUL characters dropped, CRLF read as LF, one trailing newline ignored. The cases that
// match are listed in avm1-expected-pass.txt and must keep matching; every other case is listed
// in avm1-known-failures.txt with its reason. The figures are printed overall, per source and per
// SWF version. Cases run on a few threads, each within the machine's action budget.
#include "MovieReader.h"
#include "TraceRun.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

namespace {

const QString kCorpus = QStringLiteral(QUVANTEL_AVM1_CORPUS);
const QString kLists = QStringLiteral(QUVANTEL_SWF_TEST_DIR);

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The comparison of the run rule: NULs dropped, CRLF as LF, one trailing newline ignored.
QByteArray normalized(QByteArray text) {
    text.replace('\0', QByteArray());
    text.replace("\r\n", "\n");
    if (text.endsWith('\n')) {
        text.chop(1);
    }
    return text;
}

// "name  reason" lines; '#' starts a comment line.
std::map<QString, QString> readList(const QString& path) {
    std::map<QString, QString> out;
    for (const QByteArray& raw : readAll(path).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const qsizetype space = line.indexOf(u' ');
        out[space < 0 ? line : line.left(space)] =
            space < 0 ? QString() : line.mid(space + 1).trimmed();
    }
    return out;
}

struct Case {
    QString name;
    QString origin;
    int version = 0;
    bool matched = false;
    QString error;
};

void runCase(Case& c) {
    const QString dir = kCorpus + QStringLiteral("/cases/") + c.name;
    const QJsonObject info =
        QJsonDocument::fromJson(readAll(dir + QStringLiteral("/case.json"))).object();
    c.origin = info.value(QStringLiteral("origin")).toString();
    c.version = info.value(QStringLiteral("swf")).toObject().value(QStringLiteral("version")).toInt();
    const int frames =
        info.value(QStringLiteral("run")).toObject().value(QStringLiteral("frames")).toInt();
    try {
        auto movie = std::make_shared<const swf::Movie>(
            swf::readMovie(readAll(dir + QStringLiteral("/movie.swf"))));
        const swf::TraceRun run = swf::traceRun(movie, std::max(frames, 1));
        c.matched = normalized(run.output) ==
                    normalized(readAll(dir + QStringLiteral("/expected.txt")));
    } catch (const std::exception& e) {
        c.error = QString::fromUtf8(e.what());
    }
}

} // namespace

TEST(Avm1Corpus, TracesMatchFlashPlayer) {
    const QStringList names =
        QDir(kCorpus + QStringLiteral("/cases")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (names.isEmpty()) {
        GTEST_SKIP() << "no corpus at " << kCorpus.toStdString();
    }
    // The traces with dates were recorded in a UTC zone; the machine's own zone must not leak
    // into them.
    setenv("TZ", "UTC0", 1);
    tzset();
    std::vector<Case> cases;
    for (const QString& n : names) {
        cases.push_back({n, {}, 0, false, {}});
    }
    std::atomic<std::size_t> next{0};
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (std::size_t i = next++; i < cases.size(); i = next++) {
                runCase(cases[i]);
            }
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }

    const auto expected = readList(kLists + QStringLiteral("/avm1-expected-pass.txt"));
    const auto known = readList(kLists + QStringLiteral("/avm1-known-failures.txt"));
    std::map<QString, std::pair<int, int>> bySource, byVersion;
    int matched = 0;
    std::vector<QString> regressions, unlisted, nowPassing;
    for (const Case& c : cases) {
        auto& source = bySource[c.origin];
        auto& version = byVersion[QString::number(c.version)];
        ++source.second;
        ++version.second;
        if (c.matched) {
            ++matched;
            ++source.first;
            ++version.first;
            if (known.count(c.name)) {
                nowPassing.push_back(c.name);
            }
        } else if (expected.count(c.name)) {
            regressions.push_back(c.name + (c.error.isEmpty() ? QString() : u' ' + c.error));
        } else if (!known.count(c.name)) {
            unlisted.push_back(c.name);
        }
    }
    std::printf("matched %d of %zu\n", matched, cases.size());
    for (const auto& [name, counts] : bySource) {
        std::printf("  %s: matched %d of %d\n", qPrintable(name), counts.first, counts.second);
    }
    for (const auto& [name, counts] : byVersion) {
        std::printf("  SWF %s: matched %d of %d\n", qPrintable(name), counts.first, counts.second);
    }
    for (const QString& n : nowPassing) {
        std::printf("  now passes (move it to avm1-expected-pass.txt): %s\n", qPrintable(n));
    }
    for (const QString& n : regressions) {
        ADD_FAILURE() << "no longer matches: " << n.toStdString();
    }
    for (const QString& n : unlisted) {
        ADD_FAILURE() << "fails and is in neither list: " << n.toStdString();
    }
    for (const auto& [name, reason] : known) {
        EXPECT_FALSE(reason.isEmpty()) << name.toStdString() << " is listed without a reason";
    }
}

// The real-world movies play 300 frames with their scripts: no crash, no hang (CTest's timeout),
// and a handful of warnings at most, not one a frame.
TEST(Avm1Corpus, RealWorldMoviesPlayTheirScriptsQuietly) {
    const QString wild = QStringLiteral(QUVANTEL_SWF_CORPUS) + QStringLiteral("/wild");
    const QStringList files = QDir(wild).entryList({QStringLiteral("*.swf")}, QDir::Files);
    if (files.isEmpty()) {
        GTEST_SKIP() << "no real-world movies at " << wild.toStdString();
    }
    constexpr int kFrames = 300;
    constexpr int kMaxWarnings = 5;
    for (const QString& file : files) {
        std::shared_ptr<const swf::Movie> movie;
        try {
            movie = std::make_shared<const swf::Movie>(
                swf::readMovie(readAll(wild + u'/' + file)));
        } catch (const std::exception&) {
            continue; // the unreadable ones are CorpusTest's
        }
        int warnings = 0;
        swf::TraceRunEvents events;
        events.warning = [&warnings](const std::string&) { ++warnings; };
        const swf::TraceRun run = swf::traceRun(movie, kFrames, events);
        EXPECT_LE(warnings, kMaxWarnings) << file.toStdString();
        EXPECT_TRUE(run.quit || run.framesPlayed == kFrames) << file.toStdString();
    }
}

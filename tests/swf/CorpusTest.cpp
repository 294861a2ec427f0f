// The reference corpus: every reference frame drawn at its reference size after its tick and
// compared with the Flash Player picture (at least 99% of the pixels within 40 in each of R, G
// and B). The frames that match are listed in corpus-expected-pass.txt and must keep matching;
// every other frame is listed in corpus-known-failures.txt with its reason. The real-world
// movies must parse and draw every frame without a crash or a leak; a hang runs into CTest's
// timeout. How fast they draw is measured by bench/SwfFrameBench.cpp, not here.
#include "ByteReader.h"
#include "MovieReader.h"
#include "Player.h"
#include "Renderer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

const QString kCorpus = QStringLiteral(QUVANTEL_SWF_CORPUS);
const QString kLists = QStringLiteral(QUVANTEL_SWF_TEST_DIR);

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject readJson(const QString& path) {
    return QJsonDocument::fromJson(readAll(path)).object();
}

// Share of pixels within 40 of the reference in each of R, G, B.
double matchingShare(const QImage& rendered, const QImage& reference) {
    const QImage a = rendered.convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size()) {
        return 0;
    }
    std::int64_t close = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (std::abs(qRed(ra[x]) - qRed(rb[x])) <= 40 &&
                std::abs(qGreen(ra[x]) - qGreen(rb[x])) <= 40 &&
                std::abs(qBlue(ra[x]) - qBlue(rb[x])) <= 40) {
                ++close;
            }
        }
    }
    return double(close) / (double(a.width()) * a.height());
}

// "case/frame.png" for the expected passes; "case/frame.png  reason" for the known failures.
std::map<QString, QString> readList(const QString& name) {
    std::map<QString, QString> out;
    QFile f(kLists + u'/' + name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return out;
    }
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const qsizetype space = line.indexOf(u' ');
        if (space < 0) {
            out[line] = QString();
        } else {
            out[line.left(space)] = line.mid(space).trimmed();
        }
    }
    return out;
}

struct FrameResult {
    QString key;
    bool matches = false;
    bool blankMatches = false;
    bool matchesAtHigh = false;
    double share = 0;
};

TEST(SwfCorpus, ReferenceFramesMatchTheExpectedList) {
    const QDir root(kCorpus + QStringLiteral("/reference"));
    if (!root.exists()) {
        GTEST_SKIP() << "no reference corpus at " << kCorpus.toStdString();
    }
    std::vector<FrameResult> results;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString dir = root.filePath(name);
        const QJsonObject c = readJson(dir + QStringLiteral("/case.json"));
        std::shared_ptr<swf::Movie> movie;
        try {
            movie = std::make_shared<swf::Movie>(
                swf::readMovie(readAll(dir + QStringLiteral("/movie.swf"))));
        } catch (const swf::ReadError& e) {
            ADD_FAILURE() << name.toStdString() << ": " << e.what();
            continue;
        }
        std::vector<QJsonObject> frames;
        for (const QJsonValue& v : c[u"frames"].toArray()) {
            frames.push_back(v.toObject());
        }
        std::sort(frames.begin(), frames.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a[u"tick"].toInt() < b[u"tick"].toInt();
        });
        // Drawn at the quality the reference was taken at (Ruffle's "low" cases are aliased),
        // and at high quality as the preview plays, for the second count.
        swf::Player player(movie);
        swf::Renderer renderer(movie);
        swf::Renderer highRenderer(movie);
        if (c[u"quality"].toString() == u"low") {
            renderer.setQuality(swf::Renderer::Quality::Low);
        }
        for (const QJsonObject& f : frames) {
            while (player.ticks() < f[u"tick"].toInt()) {
                player.tick();
            }
            const QJsonArray size = f[u"reference_size"].toArray();
            const QImage reference(dir + u'/' + f[u"png"].toString());
            const QImage image =
                renderer.renderImage(player.root(), QSize(size[0].toInt(), size[1].toInt()));
            FrameResult r;
            r.key = name + u'/' + f[u"png"].toString();
            r.blankMatches = f[u"blank_frame_matches"].toBool();
            r.share = matchingShare(image, reference);
            r.matches = r.share >= 0.99;
            const double highShare =
                matchingShare(highRenderer.renderImage(player.root(), image.size()), reference);
            r.matchesAtHigh = highShare >= 0.99;
            results.push_back(r);
            if (qEnvironmentVariableIsSet("QUVANTEL_SWF_REPORT")) {
                std::printf("%-72s %6.2f%% %6.2f%% at high\n", qPrintable(r.key), r.share * 100,
                            highShare * 100);
            }
            if (qEnvironmentVariableIsSet("QUVANTEL_SWF_SAVE_RENDERS")) {
                image.save(qEnvironmentVariable("QUVANTEL_SWF_SAVE_RENDERS") + u'/' + name + u'-' +
                           f[u"png"].toString());
            }
        }
    }
    const auto expected = readList(QStringLiteral("corpus-expected-pass.txt"));
    const auto known = readList(QStringLiteral("corpus-known-failures.txt"));
    int counted = 0, matched = 0, matchedAtHigh = 0;
    for (const FrameResult& r : results) {
        const bool listedPass = expected.count(r.key) > 0;
        const bool listedFailure = known.count(r.key) > 0;
        if (listedPass) {
            EXPECT_TRUE(r.matches) << r.key.toStdString() << " no longer matches (" << r.share * 100
                                   << "% of pixels close)";
        } else if (!listedFailure) {
            ADD_FAILURE() << r.key.toStdString() << " is in neither list; it "
                          << (r.matches ? "matches" : "does not match") << " (" << r.share * 100
                          << "%)";
        } else if (r.matches) {
            std::printf("now matching, move to the expected-pass list: %s\n", qPrintable(r.key));
        }
        EXPECT_FALSE(listedPass && listedFailure) << r.key.toStdString() << " is in both lists";
        if (!r.blankMatches) {
            ++counted;
            // A known failure counts as a miss even when it happens to match.
            matched += r.matches && listedPass ? 1 : 0;
            matchedAtHigh += r.matchesAtHigh ? 1 : 0;
        }
    }
    std::printf("reference frames matching: %d of %d not matched by a blank frame (%.1f%%); "
                "%zu frames in all\n",
                matched, counted, counted ? 100.0 * matched / counted : 0.0, results.size());
    std::printf("all drawn at high quality: %d of %d (%.1f%%)\n", matchedAtHigh, counted,
                counted ? 100.0 * matchedAtHigh / counted : 0.0);
}

std::vector<std::string> wildMovies() {
    std::vector<std::string> out;
    const QDir dir(kCorpus + QStringLiteral("/wild"));
    for (const QString& f : dir.entryList({QStringLiteral("*.swf")}, QDir::Files, QDir::Name)) {
        out.push_back(f.toStdString());
    }
    if (out.empty()) {
        out.push_back(""); // one case that reports itself skipped
    }
    return out;
}

std::map<QString, bool> wildParseErrors() {
    std::map<QString, bool> out;
    const QJsonDocument doc =
        QJsonDocument::fromJson(readAll(kCorpus + QStringLiteral("/wild.json")));
    const QJsonArray list = doc.isArray() ? doc.array() : doc.object()[u"files"].toArray();
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        QString file = o[u"file"].toString();
        file = file.mid(file.lastIndexOf(u'/') + 1);
        out[file] = o.contains(u"parse_error");
    }
    return out;
}

class SwfWildMovie : public testing::TestWithParam<std::string> {};

TEST_P(SwfWildMovie, ParsesAndDrawsEveryFrame) {
    if (GetParam().empty()) {
        GTEST_SKIP() << "no real-world movies at " << kCorpus.toStdString();
    }
    const QString file = QString::fromStdString(GetParam());
    static const auto damaged = wildParseErrors();
    std::shared_ptr<swf::Movie> movie;
    try {
        movie = std::make_shared<swf::Movie>(
            swf::readMovie(readAll(kCorpus + QStringLiteral("/wild/") + file)));
    } catch (const swf::ReadError& e) {
        const auto it = damaged.find(file);
        EXPECT_TRUE(it != damaged.end() && it->second) << "unreadable: " << e.what();
        return;
    }
    // A damaged compressed body that still yields the start of the movie plays that start,
    // and says where it ends.
    if (const auto it = damaged.find(file); it != damaged.end() && it->second) {
        EXPECT_TRUE(std::any_of(
            movie->warnings.begin(), movie->warnings.end(),
            [](const std::string& w) { return w.find("it ends there") != std::string::npos; }))
            << "a damaged movie read without saying so";
    }
    swf::Player player(movie);
    swf::Renderer renderer(movie);
    const QSizeF stage = movie->stageSizePixels();
    const QSize size(std::clamp(qRound(stage.width()), 1, 2048),
                     std::clamp(qRound(stage.height()), 1, 2048));
    const int frames = std::max(1, movie->root.length());
    for (int t = 0; t < frames; ++t) {
        player.tick();
        const QImage image = renderer.renderImage(player.root(), size);
        ASSERT_FALSE(image.isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, SwfWildMovie, testing::ValuesIn(wildMovies()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.empty() ? "absent" : info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name + "_" + std::to_string(info.index);
                         });

} // namespace

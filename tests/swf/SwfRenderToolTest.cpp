// swfrender as it is run from outside: exit status, the one-line error, the image it writes.
#include "SwfBuilder.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace swftest;

struct ToolRun {
    int status;
    QByteArray err;
};

ToolRun swfrender(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QUVANTEL_SWFRENDER), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), p.readAllStandardError()};
}

TEST(SwfRenderTool, WritesTheFrameAtTheStageOrTheGivenSize) {
    QTemporaryDir dir;
    const QString movieFile = dir.filePath(QStringLiteral("m.swf"));
    // Stage 100 x 50 px; frame 1 red, frame 2 blue over the whole stage.
    const QByteArray tags = rectangleShape(1, 0, 0, 2000, 1000, bytes({255, 0, 0})) +
                            rectangleShape(2, 0, 0, 2000, 1000, bytes({0, 0, 255})) + place(1, 1) +
                            showFrame() + tag(28, u16(1)) + place(2, 1) + showFrame() + end();
    QFile f(movieFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(movie(tags, 8, 2000, 1000, 2));
    f.close();
    const QString out = dir.filePath(QStringLiteral("a.png"));
    ToolRun r = swfrender(
        {movieFile, QStringLiteral("--ticks"), QStringLiteral("1"), QStringLiteral("--out"), out});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    QImage image(out);
    EXPECT_EQ(image.size(), QSize(100, 50));
    EXPECT_EQ(image.pixel(50, 25) | 0xFF000000u, qRgb(255, 0, 0));
    r = swfrender({movieFile, QStringLiteral("--ticks"), QStringLiteral("2"),
                   QStringLiteral("--out"), out, QStringLiteral("--size"),
                   QStringLiteral("300x150")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    image = QImage(out);
    EXPECT_EQ(image.size(), QSize(300, 150));
    EXPECT_EQ(image.pixel(150, 75) | 0xFF000000u, qRgb(0, 0, 255));
}

// A red square whose edges lie on pixel centres: high quality blends the edge pixels with the
// white stage, low quality leaves every pixel wholly red or wholly white.
TEST(SwfRenderTool, QualityChoosesAntiAliasedOrAliasedEdges) {
    QTemporaryDir dir;
    const QString movieFile = dir.filePath(QStringLiteral("m.swf"));
    QFile f(movieFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(movie(rectangleShape(1, 10, 10, 410, 410, bytes({255, 0, 0})) + place(1, 1) +
                      showFrame() + end(),
                  8, 1000, 1000));
    f.close();
    const QString out = dir.filePath(QStringLiteral("a.png"));
    const struct {
        QStringList quality;
        bool blended;
    } cases[] = {{{}, true},
                 {{QStringLiteral("--quality"), QStringLiteral("high")}, true},
                 {{QStringLiteral("--quality"), QStringLiteral("low")}, false}};
    for (const auto& c : cases) {
        const ToolRun r = swfrender(QStringList{movieFile, QStringLiteral("--ticks"),
                                                QStringLiteral("1"), QStringLiteral("--out"), out} +
                                    c.quality);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QImage image(out);
        const QRgb edge = image.pixel(0, 10);
        EXPECT_EQ(qRed(edge), 255) << c.quality.join(u' ').toStdString();
        EXPECT_EQ(qGreen(edge) != 0 && qGreen(edge) != 255, c.blended)
            << c.quality.join(u' ').toStdString() << ": green " << qGreen(edge);
        EXPECT_EQ(image.pixel(10, 10), qRgb(255, 0, 0));
    }
    const ToolRun bad = swfrender({movieFile, QStringLiteral("--ticks"), QStringLiteral("1"),
                                   QStringLiteral("--out"), out, QStringLiteral("--quality"),
                                   QStringLiteral("best")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "swfrender: --quality needs low or high\n");
}

TEST(SwfRenderTool, AnUnreadableMovieFailsWithOneLine) {
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.swf"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("CWS\x08\x10\0\0\0garbage", 16));
    f.close();
    for (const QString& movieFile : {junk, dir.filePath(QStringLiteral("missing.swf"))}) {
        const ToolRun r =
            swfrender({movieFile, QStringLiteral("--ticks"), QStringLiteral("1"),
                       QStringLiteral("--out"), dir.filePath(QStringLiteral("x.png"))});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.startsWith("swfrender: ")) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.png"))));
    }
}

} // namespace

// swftrace as it is run from outside: exit status, what goes to standard output and error.
#include "ActionAssembler.h"
#include "SwfBuilder.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace swftest;

struct ToolRun {
    int status;
    QByteArray out;
    QByteArray err;
};

// Runs swftrace the way a shell does: no QT_QPA_PLATFORM unless the caller sets one.
ToolRun swftrace(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUVANTEL_SWFTRACE), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QString writeMovie(const QTemporaryDir& dir, const std::string& script) {
    const QString file = dir.filePath(QStringLiteral("m.swf"));
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(movie(tag(12, ActionAssembler::assemble(script)) + showFrame() + end(), 8));
    return file;
}

} // namespace

// A script that measures a field's text lays out device fonts: the tool sets up what that needs
// itself and prints the trace lines.
TEST(SwfTraceTool, MeasuresDeviceTextAndPrintsTraces) {
    QTemporaryDir dir;
    const QString file = writeMovie(
        dir, "push 40, 300, 20, 10, 5, 'tf', 6, 'createTextField'; callfunction; pop; "
             "push 'tf'; getvariable; push 'text', 'Hello'; setmember; "
             "push 'tf'; getvariable; push 'textWidth'; getmember; push 0; greater; trace; "
             "push 'done'; trace");
    const ToolRun r = swftrace({file, QStringLiteral("--frames"), QStringLiteral("2")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "true\ndone\n");
}

// Each misuse ends with exit 1 and one line on standard error, nothing on standard output.
TEST(SwfTraceTool, BadArgumentsAndUnreadableMoviesFailWithOneLine) {
    QTemporaryDir dir;
    const QString good = writeMovie(dir, "push 'x'; trace");
    const QString broken = dir.filePath(QStringLiteral("broken.swf"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("FWS\x08\x10\x00\x00\x00", 8);
    f.close();
    const struct {
        const char* name;
        QStringList args;
        const char* message;
    } cases[] = {
        {"no movie", {}, "usage: swftrace MOVIE.swf [--frames N]"},
        {"frames 0", {good, QStringLiteral("--frames"), QStringLiteral("0")},
         "--frames needs a whole number from 1 to 10000000"},
        {"unknown option", {good, QStringLiteral("--fast")}, "usage: swftrace"},
        {"truncated movie", {broken}, "swftrace: "},
        {"missing file", {dir.filePath(QStringLiteral("none.swf"))}, "swftrace: "},
    };
    for (const auto& c : cases) {
        const ToolRun r = swftrace(c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_TRUE(r.out.isEmpty()) << c.name;
        EXPECT_TRUE(r.err.contains(c.message)) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << c.name << ": " << r.err.toStdString();
    }
}

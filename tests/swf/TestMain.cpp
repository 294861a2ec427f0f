// The SWF tests draw with QPainter and lay out device fonts, which needs a QGuiApplication; the
// offscreen platform needs no display.
#include <QGuiApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#ifdef QUVANTEL_SWF_LSAN_SUPPRESSIONS
// The sanitizer build's options for this program, whatever the environment passes (CTest gives
// discovered tests one variable only).
// Exported, or the runtime does not see them (the build hides symbols by default).
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() {
    return "use_tls=0:suppressions=" QUVANTEL_SWF_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
extern "C" __attribute__((visibility("default"))) const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Qt scales large images on its global thread pool; its threads end here, before the leak
    // checker of the sanitizer build looks at the process (it cannot stop threads in exit).
    QThreadPool::globalInstance()->waitForDone();
    return status;
}

// The SWF tests draw with QPainter and lay out device fonts, which needs a QGuiApplication; the
// offscreen platform needs no display.
#include <QGuiApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#ifdef QUVANTEL_SWF_LSAN_SUPPRESSIONS
#include <cstdlib>
#include <unistd.h>

// The sanitizer build's leak-check options for this program (CTest gives discovered tests one
// variable only). GCC 12's runtime leaves use_tls on when they come from
// __lsan_default_options, so they go into the environment and the program starts again.
constexpr const char* kLsanOptions =
    "use_tls=0:suppressions=" QUVANTEL_SWF_LSAN_SUPPRESSIONS ":print_suppressions=0";
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
#endif

int main(int argc, char** argv) {
#ifdef QUVANTEL_SWF_LSAN_SUPPRESSIONS
    if (std::getenv("LSAN_OPTIONS") == nullptr) {
        setenv("LSAN_OPTIONS", kLsanOptions, 1);
        execv("/proc/self/exe", argv);
        return 2; // not restarted
    }
#endif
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

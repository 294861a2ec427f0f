// System and System.capabilities: what the player says about itself and the desktop it runs
// on. The version is the player's (getVersion(), $version); the screen is given as a common
// desktop's 1024 x 768 (kScreenWidth, kScreenHeight) at 72 dpi rather than measured, so that a
// movie plays the same on every machine; the language is the system's (two letters, with the region
// for Chinese, as Flash names them: "zh-TW", "zh-CN", "en").
//   System.capabilities.os -> "Linux"; .version -> "LNX 9,0,100,0"; .playerType -> "StandAlone"
// System.setClipboard is refused (a movie does not write the user's clipboard), and
// System.security's calls change nothing: the player loads nothing from anywhere.
#include "Builtins.h"

#include "../Vm.h"

#include <QLocale>
#include <QUrl>

namespace swf::avm1 {

namespace {

QString language() {
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::Chinese) {
        return locale.territory() == QLocale::China || locale.territory() == QLocale::Singapore
                   ? QStringLiteral("zh-CN")
                   : QStringLiteral("zh-TW");
    }
    const QString name = locale.name().section(u'_', 0, 0);
    return name.size() == 2 ? name : QStringLiteral("en");
}

} // namespace

void registerSystem(Vm& vm, Object* global) {
    Object* system = vm.newObject();
    vm.constant(global, "System", system, DontEnum);
    Object* caps = vm.newObject();
    vm.constant(system, "capabilities", caps, DontEnum | DontDelete);

    const QString version = QString::fromLatin1(kPlayerVersion);
    const QString lang = language();
    const struct {
        const char* name;
        Value value;
        const char* code; // the serverString's key, and the value it prints there
    } kCaps[] = {
        {"avHardwareDisable", false, "AVD"},
        {"hasAccessibility", false, "ACC"},
        {"hasAudio", true, "A"},
        {"hasAudioEncoder", false, "AE"},
        {"hasEmbeddedVideo", true, "EV"},
        {"hasIME", false, "IME"},
        {"hasMP3", true, "MP3"},
        {"hasPrinting", false, "PR"},
        {"hasScreenBroadcast", false, "SB"},
        {"hasScreenPlayback", false, "SP"},
        {"hasStreamingAudio", true, "SA"},
        {"hasStreamingVideo", false, "SV"},
        {"hasVideoEncoder", false, "VE"},
        {"isDebugger", false, "DEB"},
        {"localFileReadDisable", true, "LFD"},
        {"language", lang, "L"},
        {"manufacturer", "Adobe Linux", "M"},
        {"os", "Linux", "OS"},
        {"pixelAspectRatio", 1, "AR"},
        {"playerType", "StandAlone", "PT"},
        {"screenColor", "color", "COL"},
        {"screenDPI", 72, "DP"},
        {"screenResolutionX", kScreenWidth, nullptr},
        {"screenResolutionY", kScreenHeight, nullptr},
        {"version", version, "V"},
    };
    QStringList server;
    for (const auto& cap : kCaps) {
        vm.constant(caps, cap.name, cap.value, DontDelete | ReadOnly);
        if (cap.code) {
            const QString v =
                cap.value.isBoolean() ? (cap.value.boolean() ? "t" : "f") : vm.toString(cap.value);
            server << QString::fromLatin1(cap.code) + u'=' +
                          QString::fromLatin1(QUrl::toPercentEncoding(v));
        }
    }
    server << QStringLiteral("R=%1x%2").arg(kScreenWidth).arg(kScreenHeight);
    vm.constant(caps, "serverString", server.join(u'&'), DontDelete | ReadOnly);

    Object* security = vm.newObject();
    vm.constant(system, "security", security, DontEnum | DontDelete);
    for (const char* m : {"allowDomain", "allowInsecureDomain", "loadPolicyFile"}) {
        vm.method(security, m, [](Call&) { return Value(); });
    }
    // A local movie's sandbox: the network or local files, as the movie asked.
    nativeProperty(
        vm, security, "sandboxType",
        [](Call& c) {
            return Value(c.vm.useNetwork ? QStringLiteral("localWithNetwork")
                                         : QStringLiteral("localWithFile"));
        },
        nullptr);
    Object* ime = vm.newObject();
    vm.constant(system, "IME", ime, DontEnum | DontDelete);
    vm.method(ime, "getEnabled", [](Call&) { return Value(false); });
    vm.method(ime, "setEnabled", [](Call&) { return Value(false); });
    initializeBroadcaster(vm, ime);

    const QString useCodepage = QStringLiteral("useCodepage");
    system->put(vm.key(useCodepage), useCodepage, false, DontEnum);
    vm.method(system, "setClipboard", [](Call&) { return Value(false); });
    vm.method(system, "showSettings", [](Call&) { return Value(); });
}

} // namespace swf::avm1

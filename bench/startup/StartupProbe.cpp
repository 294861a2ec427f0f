// Starts a program on the X server of $DISPLAY and reports, on one line, the milliseconds from
// the exec to the first complete paint of its first mapped top-level window, and its resident
// memory in KiB one second after that paint. The program is then ended with SIGTERM.
//
// Needs no window manager (top-level windows are children of the root) and the DAMAGE
// extension: every new top-level window gets a damage object before it is mapped, and the
// paint is complete when the damage since the map covers the whole window.
// Usage: startup-probe PROGRAM [ARGUMENT...]

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

struct Window {
    int width = 0;
    int height = 0;
    bool mapped = false;
    int left = 0, top = 0, right = 0, bottom = 0; // bounding box of the damage since the map
};

[[noreturn]] void fail(const char* message) {
    std::fprintf(stderr, "startup-probe: %s\n", message);
    std::exit(2);
}

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fail("usage: startup-probe PROGRAM [ARGUMENT...]");
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        fail("cannot connect to the X server");
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damage || !damage->present) {
        fail("the X server has no DAMAGE extension");
    }
    free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1),
                                        nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t select =
        xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t* error = xcb_request_check(connection, select)) {
        free(error);
        fail("cannot watch the root window");
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    if (pid < 0) {
        fail("fork");
    }

    std::map<xcb_window_t, Window> windows;
    double paintMs = -1;
    pollfd watched{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (paintMs < 0) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection)) {
                fail("lost the X server");
            }
            if (poll(&watched, 1, 120000) <= 0) {
                kill(pid, SIGKILL);
                fail("no complete paint within two minutes");
            }
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent == root) {
                windows[created->window] = {created->width, created->height};
                xcb_damage_create(connection, xcb_generate_id(connection), created->window,
                                  XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
                xcb_flush(connection);
            }
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            auto* configured = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (auto found = windows.find(configured->window); found != windows.end()) {
                found->second.width = configured->width;
                found->second.height = configured->height;
            }
        } else if (type == XCB_MAP_NOTIFY) {
            auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (auto found = windows.find(mapped->window); found != windows.end()) {
                found->second.mapped = true;
            }
        } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            auto found = windows.find(notify->drawable);
            if (found != windows.end() && found->second.mapped) {
                Window& window = found->second;
                const xcb_rectangle_t& area = notify->area;
                if (window.right == 0) {
                    window.left = area.x;
                    window.top = area.y;
                }
                window.left = std::min<int>(window.left, area.x);
                window.top = std::min<int>(window.top, area.y);
                window.right = std::max<int>(window.right, area.x + area.width);
                window.bottom = std::max<int>(window.bottom, area.y + area.height);
                if (window.left <= 0 && window.top <= 0 && window.right >= window.width &&
                    window.bottom >= window.height) {
                    paintMs = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
                }
            }
        }
        free(event);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long resident = residentKiB(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::printf("%.1f %ld\n", paintMs, resident);
    xcb_disconnect(connection);
    return 0;
}

"""Random input for the real program on an X server of its own (DISPLAY, no window manager).

Usage: monkey.py PROGRAM LIMIT SEED WORK_DIR
  LIMIT is a number of events (100000) or of seconds (60s).

Each event is drawn from a generator seeded with SEED, five numbers an event whatever the
program shows, so one seed always gives one sequence of events: a click, double click or right
click at a point given as a fraction of the window's width and height, a key (Enter, Esc, Tab,
arrows, digits, letters, punctuation, Alt with a letter, Ctrl+C/V/X/Z/A), or the window's close
button. The window is one of the program's visible windows, a message box first when one is up.
With no window manager, the target window gets the input focus before each event, as a click
would give it. After each event the program is asked for a _NET_WM_PING reply, which it sends
from its main loop: the monkey keeps to the program's pace and sees a hang as a missing reply.

A program that ends by itself with status 0 is started again (with the settings it left). The
last window closed but for the hidden start screen leaves the program running with none: the
monkey then closes the start screen, as ending the session would, and starts it again. Any
other end (a signal, another status, a sanitizer's report in its output, no reply for a minute,
no window after start-up) ends the run with exit status 1 and a line naming the seed and the
event count that replay it. The program's output is WORK_DIR/program.log; with MONKEY_TRACE=1
in the environment each event is printed as it is sent.
"""

import collections
import os
import random
import signal
import subprocess
import sys
import time

from Xlib import X, XK, display, error
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

HANG_SECONDS = 60  # the sanitizer build on a loaded machine answers within a few seconds
START_SECONDS = 60  # from start to the first window, the same
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: UndefinedBehaviorSanitizer")

# (weight, kind); the weights add up to 100.
KINDS = [(34, "click"), (8, "double"), (3, "right"), (54, "key"), (1, "close")]

PUNCTUATION = ["minus", "plus", "asterisk", "slash", "period", "comma", "semicolon", "colon",
               "apostrophe", "quotedbl", "exclam", "at", "numbersign", "dollar", "percent",
               "asciicircum", "ampersand", "parenleft", "parenright", "bracketleft",
               "bracketright", "braceleft", "braceright", "less", "greater", "equal",
               "question", "underscore", "backslash", "bar", "asciitilde", "grave", "space"]
NAMED = ["Return", "KP_Enter", "Escape", "Tab", "ISO_Left_Tab", "Left", "Right", "Up", "Down",
         "BackSpace", "Delete", "Home", "End"]
LETTERS = [chr(c) for c in range(ord("a"), ord("z") + 1)]
# (weight, modifiers, key names); the weights add up to 100.
KEY_GROUPS = [
    (22, [], NAMED),
    (24, [], [str(d) for d in range(10)]),
    (18, [], LETTERS + [c.upper() for c in LETTERS]),
    (16, [], PUNCTUATION),
    (10, ["Alt_L"], LETTERS),
    (10, ["Control_L"], ["c", "v", "x", "z", "a"]),
]


def pick_weighted(table, u):
    """The entry of TABLE, (weight, ...) rows with weights adding up to 100, that u in [0, 1)
    falls into."""
    point = u * 100
    for row in table:
        if point < row[0]:
            return row
        point -= row[0]
    return table[-1]


class Screen:
    """The X server: the program's windows, synthetic input, the ping."""

    def __init__(self):
        self.d = display.Display()
        # A window can go away between being listed and being sent an event; such errors
        # arrive later, and are not the program's.
        self.d.set_error_handler(lambda *_: None)
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask | X.StructureNotifyMask)
        self.atoms = {name: self.d.intern_atom(name) for name in
                      ("_NET_WM_PID", "_NET_WM_NAME", "UTF8_STRING", "WM_PROTOCOLS",
                       "_NET_WM_PING", "WM_DELETE_WINDOW")}
        self.keycodes = {}
        self.ping_serial = 0

    def keycode(self, name):
        """(keycode, needs Shift) for a key name, or None where the keyboard has no such key."""
        if name not in self.keycodes:
            found = None
            sym = XK.string_to_keysym(name)
            for code, index in self.d.keysym_to_keycodes(sym) if sym else []:
                if index in (0, 1):
                    found = (code, index == 1)
                    break
            self.keycodes[name] = found
        return self.keycodes[name]

    def windows(self, pid):
        """The program's viewable top-level windows, bottom to top: (window, x, y, width,
        height, title, is a dialog). Windows that vanish while being read are left out."""
        found = []
        for w in self.root.query_tree().children:
            try:
                if w.get_attributes().map_state != X.IsViewable:
                    continue
                owner = w.get_full_property(self.atoms["_NET_WM_PID"], X.AnyPropertyType)
                if not owner or owner.value[0] != pid:
                    continue
                g = w.get_geometry()
                name = w.get_full_property(self.atoms["_NET_WM_NAME"], self.atoms["UTF8_STRING"])
                title = name.value.decode("utf-8", "replace") if name else ""
                dialog = w.get_wm_transient_for() is not None
                found.append((w, g.x, g.y, g.width, g.height, title, dialog))
            except error.XError:
                continue
        return found

    def focus(self, window):
        window.set_input_focus(X.RevertToPointerRoot, X.CurrentTime)

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)

    def button(self, number, times):
        for _ in range(times):
            xtest.fake_input(self.d, X.ButtonPress, number)
            xtest.fake_input(self.d, X.ButtonRelease, number)

    def key(self, modifiers, name):
        key = self.keycode(name)
        held = [self.keycode(m) for m in modifiers + (["Shift_L"] if key and key[1] else [])]
        if key is None or None in held:
            return False
        held = [code for code, _ in held]
        for code in held:
            xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyPress, key[0])
        xtest.fake_input(self.d, X.KeyRelease, key[0])
        for code in reversed(held):
            xtest.fake_input(self.d, X.KeyRelease, code)
        return True

    def client_message(self, window, protocol, data):
        message = xevent.ClientMessage(window=window, client_type=self.atoms["WM_PROTOCOLS"],
                                       data=(32, [protocol, X.CurrentTime] + data))
        window.send_event(message, event_mask=0)

    def close(self, window):
        self.client_message(window, self.atoms["WM_DELETE_WINDOW"], [0, 0, 0])

    def ping(self, window, deadline):
        """Asks WINDOW's program for a ping reply and waits for it until DEADLINE (a monotonic
        time). True when it came; False when the window went away first or time ran out."""
        self.ping_serial = (self.ping_serial + 1) & 0x7FFFFFFF
        serial = self.ping_serial
        try:
            self.client_message(window, self.atoms["_NET_WM_PING"], [window.id, serial, 0])
            self.d.flush()
        except error.XError:
            return False
        while time.monotonic() < deadline:
            while self.d.pending_events():
                e = self.d.next_event()
                if (e.type == X.ClientMessage and e.client_type == self.atoms["WM_PROTOCOLS"]
                        and e.data[1][0] == self.atoms["_NET_WM_PING"]
                        and e.data[1][3] == serial):
                    return True
                if e.type in (X.UnmapNotify, X.DestroyNotify) and e.window == window:
                    return False
            time.sleep(0.0005)
        return False


class Program:
    """One run of the program, its output appended to the log."""

    def __init__(self, path, log_path):
        self.log_path = log_path
        self.log_start = os.path.getsize(log_path) if os.path.exists(log_path) else 0
        with open(log_path, "ab") as log:
            self.process = subprocess.Popen([path], stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT)
        self.pid = self.process.pid

    def status(self):
        return self.process.poll()

    def output(self):
        with open(self.log_path, "rb") as log:
            log.seek(self.log_start)
            return log.read().decode("utf-8", "replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def describe_end(status, output):
    """None for a clean end; otherwise what went wrong."""
    for mark in SANITIZER_MARKS:
        if mark in output:
            line = next(l for l in output.splitlines() if mark in l)
            return "sanitizer report: " + line.strip()
    if status < 0:
        return "killed by signal " + signal.Signals(-status).name
    if status != 0:
        return "exit status %d" % status
    return None


class Monkey:
    def __init__(self, program, limit, seed, work):
        self.program_path = program
        self.seconds = float(limit[:-1]) if limit.endswith("s") else None
        self.events_limit = None if self.seconds is not None else int(limit)
        self.seed = seed
        self.log = os.path.join(work, "program.log")
        self.random = random.Random(seed)
        self.screen = Screen()
        self.events = 0
        self.starts = 0
        self.per_window = collections.Counter()
        self.program = None
        self.trace = os.environ.get("MONKEY_TRACE") == "1"
        self.restart = True
        self.windowless = 0

    def fail(self, what):
        print("monkey: FAILED after %d events, %d starts: %s" % (self.events, self.starts, what))
        print("monkey: replay: bench/monkey/monkey.sh %s %d %d" %
              (os.path.dirname(self.program_path), self.events, self.seed))
        tail = self.program.output().splitlines()[-60:] if self.program else []
        for line in tail:
            print("  | " + line)
        if self.program:
            self.program.stop()
        return 1

    def start(self):
        self.program = Program(self.program_path, self.log)
        self.starts += 1
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            status = self.program.status()
            if status is not None:
                return describe_end(status, self.program.output()) or \
                    "ended with status 0 before showing a window"
            if self.screen.windows(self.program.pid):
                return None
            time.sleep(0.05)
        return "no window %d s after start %d" % (START_SECONDS, self.starts)

    def ended(self):
        """Called once the program has ended: None when it ended cleanly (and is started
        again), else what went wrong."""
        what = describe_end(self.program.status(), self.program.output())
        if what is not None or not self.restart:
            return what
        return self.start()

    def target(self, windows, u):
        """The window an event goes to: the top message box most of the time when one is up,
        else the top window a third of the time, else any one."""
        dialogs = [w for w in windows if w[6]]
        if dialogs and u < 0.7:
            return dialogs[-1]
        if u < 0.35 or (dialogs and u < 0.85):
            return windows[-1]
        return windows[int(u * len(windows)) % len(windows)]

    def send(self, window, draw):
        w, x, y, width, height, title, _ = window
        kind = pick_weighted(KINDS, draw[0])[1]
        self.screen.focus(w)
        if kind in ("click", "double", "right"):
            px = min(int(draw[2] * width), width - 1)
            py = min(int(draw[3] * height), height - 1)
            self.screen.move(x + px, y + py)
            self.screen.button(3 if kind == "right" else 1, 2 if kind == "double" else 1)
            detail = "%s at %d,%d" % (kind, px, py)
        elif kind == "key":
            _, modifiers, names = pick_weighted(KEY_GROUPS, draw[2])
            name = names[int(draw[4] * len(names)) % len(names)]
            self.screen.key(modifiers, name)
            detail = "key " + "+".join(modifiers + [name])
        else:
            self.screen.close(w)
            detail = "close"
        self.per_window[title] += 1
        if self.trace:
            print("monkey: %d %s: %s" % (self.events + 1, title, detail), flush=True)

    def run(self):
        began = time.monotonic()
        what = self.start()
        while what is None:
            if self.events_limit is not None and self.events >= self.events_limit:
                break
            if self.seconds is not None and time.monotonic() - began >= self.seconds:
                break
            draw = [self.random.random() for _ in range(5)]
            windows, what = self.windows_up()
            if what is not None:
                break
            window = self.target(windows, draw[1])
            try:
                self.send(window, draw)
                self.events += 1
                self.screen.d.sync()
            except error.XError:
                self.events += 1  # the window went away as the event was sent
                continue
            what = self.wait_for_reply(window)
            if self.events % 10000 == 0 and self.events != self.events_limit:
                print("monkey: %d events, %d starts, %.0f s" %
                      (self.events, self.starts, time.monotonic() - began), flush=True)
        if what is not None:
            return self.fail(what)
        elapsed = time.monotonic() - began
        self.restart = False
        what = self.close_start_screen()
        if what is not None:
            return self.fail(what)
        print("monkey: %d events, %d starts, %.0f s (%.0f events/s), seed %d, no fault" %
              (self.events, self.starts, elapsed, self.events / max(elapsed, 1e-9), self.seed))
        print("monkey: %d times the last window closed with the program running; then its "
              "start screen was closed" % self.windowless)
        for title, count in self.per_window.most_common():
            print("monkey:   %7d events to %s" % (count, title or "(untitled)"))
        return 0

    def windows_up(self):
        """(the program's visible windows, None) once one is up, the program started again
        after a clean end on the way; (None, what went wrong) otherwise."""
        while True:
            windows = self.screen.windows(self.program.pid)
            if windows:
                return windows, None
            what = self.wait_for_window()
            if what is not None:
                return None, what

    def wait_for_window(self):
        """With no window up: the next one, or the program's end. Closing the last window
        other than the start screen leaves the program running with none; then the hidden start
        screen is closed, as ending the session would, and the program started again."""
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            if self.program.status() is not None:
                return self.ended()
            if self.screen.windows(self.program.pid):
                return None
            time.sleep(0.05)
        self.windowless += 1
        return self.close_start_screen()

    def wait_for_reply(self, window):
        """After an event: the program's ping reply, through whichever of its windows is still
        up; None once it answered or ended cleanly."""
        deadline = time.monotonic() + HANG_SECONDS
        while time.monotonic() < deadline:
            if self.program.status() is not None:
                return self.ended()
            windows = self.screen.windows(self.program.pid)
            if not windows:
                return None
            ask = window if any(w[0] == window[0] for w in windows) else windows[-1]
            if self.screen.ping(ask[0], min(deadline, time.monotonic() + 1)):
                return None
        return "no reply to a ping for %d s" % HANG_SECONDS

    def close_start_screen(self):
        """Ends the program the way a user does, closing the start screen's window (shown or
        not), message boxes answered with Esc first; a sanitizer build then checks for leaks.
        None when it ended cleanly and was started again."""
        deadline = time.monotonic() + HANG_SECONDS
        while self.program.status() is None and time.monotonic() < deadline:
            try:
                dialogs = [w for w in self.screen.windows(self.program.pid) if w[6]]
                if dialogs:
                    self.screen.focus(dialogs[-1][0])
                    self.screen.key([], "Escape")
                else:
                    for w in self.screen.root.query_tree().children:
                        if self.is_start_screen(w):
                            self.screen.close(w)
                self.screen.d.sync()
            except error.XError:
                pass
            time.sleep(0.2)
        if self.program.status() is None:
            return "did not end within %d s of its start screen being closed" % HANG_SECONDS
        return self.ended()

    def is_start_screen(self, w):
        owner = w.get_full_property(self.screen.atoms["_NET_WM_PID"], X.AnyPropertyType)
        if not owner or owner.value[0] != self.program.pid or w.get_wm_transient_for():
            return False
        name = w.get_full_property(self.screen.atoms["_NET_WM_NAME"],
                                   self.screen.atoms["UTF8_STRING"])
        return bool(name) and name.value.decode("utf-8", "replace").startswith("主表單")


def main(argv):
    if len(argv) != 5 or not argv[2].rstrip("s").isdigit() or not argv[3].isdigit():
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    return Monkey(argv[1], argv[2], int(argv[3]), argv[4]).run()


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/python3
"""Every window of Tarvosel on a real screen of a given size and scale: each opens inside the
screen, each control in it can be brought into view (scrolling with the wheel where the window
scrolls), and the analysis window opens beside the main window or over it, as told.

Run inside an X server of that size and a D-Bus session with accessibility on, as ctest does:
  tests/with-xserver.sh --screen 1366x768x24 dbus-run-session -- /usr/bin/python3 \
      tests/e2e/e2e_screens.py --app build/app/tarvosel --out build/e2e --scale 1 --analysis over
"""

import argparse
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import pyatspi  # noqa: E402  (after the path, as e2e_window checks for it first)

from e2e_window import (ANALYSIS, ANALYSIS_TITLE, CLEAR, MATCHING, WAIT,  # noqa: E402
                        Failure, Program, describe, descendants, drive, run, showing, wait_for)

WHOLE_RUN = 280  # seconds; below ctest's timeout, so a hang still ends with the tree printed

# What a person acts on. Labels and figures are read, not reached for.
CONTROL_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                 pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT,
                 pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER}
OPEN_DESIGN = "Apri progetto\u2026"
SAVE_DESIGN = "Salva progetto\u2026"
TRANSISTORS = "Transistori da file\u2026"
TRANSISTORS_TITLE = "Transistori da file"
TUNER = "Regolazione dal vivo\u2026"
YIELD = "Calcola la resa"
EXPORT_CSV = "Esporta CSV\u2026"
WHEEL_STEPS = 200  # far more than the longest window needs
PRESS_TRIES = 3  # presses of a button whose window does not open


def inside(inner, outer, slack=1):
    """Whether rectangle inner (x, y, w, h) lies in outer, give or take a rounded pixel."""
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return (x >= ox - slack and y >= oy - slack and x + w <= ox + ow + slack
            and y + h <= oy + oh + slack)


def overlap(a, b):
    x, y = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return x, y, max(0, right - x), max(0, bottom - y)


class Screen:
    def __init__(self, program, size, name):
        self.program = program
        self.name = name
        width, height = size
        # AT-SPI speaks the toolkit's logical pixels; the screen is in X pixels.
        self.area = (0, 0, width / program.ratio, height / program.ratio)

    def tops(self):
        return [t for t in self.program.app if t is not None and showing(t)]

    def top(self, title, roles=None):
        def found():
            for t in self.tops():
                if t.name == title and (roles is None or t.getRole() in roles):
                    if self.program.extents(t)[2] > 0:
                        return t
            return None

        return wait_for(f"the window {title!r}", found)

    def new_top(self, before, what, timeout=WAIT):
        """The one window on show that was not on show before."""

        def found():
            new = [t for t in self.tops() if t not in before]
            return new[0] if len(new) == 1 and self.program.extents(new[0])[2] > 0 else None

        return wait_for(what, found, timeout)

    def open_by(self, window, caption, what):
        """Press the button and take the window it opens. A click can be lost on a loaded
        machine, where the window still moved between the pointer's press and its release (the
        button keeps the focus, nothing opens): the button is then pressed again. A press that
        did open the window only late finds that window modal, and changes nothing."""
        before = self.tops()
        for attempt in range(PRESS_TRIES):
            self.press(window, caption)
            try:
                return self.new_top(before, what, WAIT if attempt + 1 == PRESS_TRIES else 4.0)
            except Failure:
                if attempt + 1 == PRESS_TRIES:
                    raise
                print(f"e2e: {caption!r} pressed again, nothing opened")
        raise AssertionError("unreachable")

    def gone(self, window, what):
        wait_for(f"{what} to close", lambda: window not in self.tops())

    def check_inside(self, window, what):
        where = self.program.extents(window)
        if not inside(where, self.area):
            raise Failure(f"{what} at {where} reaches out of the screen {self.area}")
        return where

    def controls(self, window):
        """Every control on show, with the scroll bars that move it: (node, [(viewport,
        vertical bar, horizontal bar)], outermost first). The toolkit gives a scroll area as
        its viewport beside a holder of each bar."""
        found = []

        def walk(node, scrolls):
            children = [c for c in node if c is not None]
            bars, holders = [], []
            for child in children:
                held = [child] if child.getRole() == pyatspi.ROLE_SCROLL_BAR else [
                    g for g in child if g is not None]
                if held and all(g.getRole() == pyatspi.ROLE_SCROLL_BAR for g in held):
                    holders.append(child)
                    bars += [g for g in held if showing(g)]
            vertical = [b for b in bars if self.program.extents(b)[3] > self.program.extents(b)[2]]
            horizontal = [b for b in bars if b not in vertical]
            for child in children:
                if child in holders or not showing(child):
                    continue
                inner = scrolls + [(child, vertical[:1], horizontal[:1])] if bars else scrolls
                if child.getRole() in CONTROL_ROLES:
                    if self.program.extents(child)[2] > 0:
                        found.append((child, inner))
                    if child.getRole() == pyatspi.ROLE_COMBO_BOX:
                        continue  # its list is a popup, not part of the window
                walk(child, inner)

        walk(window, [])
        return found

    def visible(self, window, scrolls):
        area = overlap(self.program.extents(window), self.area)
        for viewport, _, _ in scrolls:
            area = overlap(area, self.program.extents(viewport))
        return area

    def at_centre(self, node, button):
        """A click of that button at the node's centre. No --sync: where the pointer is already
        there (a second turn of the wheel, a button pressed again) it would wait for a move."""
        x, y, width, height = self.program.extents(node)
        ratio = self.program.ratio
        run("xdotool", "mousemove", str(round((x + width / 2) * ratio)),
            str(round((y + height / 2) * ratio)), "click", button)

    def wheel(self, bar, down):
        self.at_centre(bar, "5" if down else "4")

    def click(self, node):
        self.at_centre(node, "1")

    def reach(self, window, node, scrolls, what):
        """Scroll node into view where it lies outside its viewport, as a person would."""
        for _ in range(WHEEL_STEPS):
            where = self.program.extents(node)
            area = self.visible(window, scrolls)
            if inside(where, area):
                return
            moved = False
            for viewport, vertical, horizontal in reversed(scrolls):
                port = self.program.extents(viewport)
                for bars, low, size in ((vertical, 1, 3), (horizontal, 0, 2)):
                    before, after = where[low] < port[low], where[low] + where[size] > port[
                        low] + port[size]
                    if bars and (before or after):
                        self.wheel(bars[0], down=after and not before)
                        try:
                            wait_for("the wheel to scroll",
                                     lambda: self.program.extents(node) != where)
                        except Failure:
                            raise Failure(f"{what}: {node.getRoleName()} {node.name!r} at {where} "
                                          f"lies outside the visible {area}, and the wheel no "
                                          "longer moves it")
                        moved = True
                        break
                if moved:
                    break
            if not moved:
                raise Failure(f"{what}: {node.getRoleName()} {node.name!r} at {where} lies outside "
                              f"the visible {area} and no scroll bar brings it in")
        raise Failure(f"{what}: {node.name!r} not in view after {WHEEL_STEPS} turns of the wheel")

    def check_reachable(self, window, what):
        controls = self.controls(window)
        if not controls:
            raise Failure(f"{what}: no controls on show")
        for node, scrolls in controls:
            self.reach(window, node, scrolls, what)
        print(f"e2e: {what}: {len(controls)} controls in reach, window at "
              f"{self.program.extents(window)}")
        return controls

    def steady(self, node, what):
        """Wait until the node stays where it is: a window may still be growing around it (a
        file's lines, a panel opened), and a click at its old place would miss."""
        end = time.monotonic() + WAIT
        last = self.program.extents(node)
        while True:
            time.sleep(0.15)
            now = self.program.extents(node)
            if now == last:
                return
            if time.monotonic() > end:
                raise Failure(f"{what} still moves after {WAIT:g} s: {last}, then {now}")
            last = now

    def press(self, window, caption):
        """Bring the one button of that caption into view and press it."""
        for node, scrolls in self.controls(window):
            if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == caption:
                self.steady(node, caption)
                self.reach(window, node, scrolls, caption)
                self.click(node)
                return node
        raise Failure(f"no button {caption!r} on show in {window.name!r}")

    def type_into(self, window, name, text, enter=False):
        """Bring the box into view and replace its text; Return after it where told."""
        for node, scrolls in self.controls(window):
            if node.getRole() == pyatspi.ROLE_TEXT and node.name == name:
                self.steady(node, name)
                self.reach(window, node, scrolls, name)
                self.click(node)
                wait_for(f"the focus in box {name!r}",
                         lambda: node.getState().contains(pyatspi.STATE_FOCUSED))
                run("xdotool", "key", "--clearmodifiers", "ctrl+a")
                run("xdotool", "type", "--delay", "4", "--", text)
                if enter:
                    run("xdotool", "key", "Return")
                return
        raise Failure(f"no box {name!r} on show in {window.name!r}")

    def file_dialog(self, window, caption, what):
        """A file dialog opened by the button: inside the screen, every control in reach."""
        dialog = self.open_by(window, caption, f"the file dialog of {what}")
        self.check_inside(dialog, f"the file dialog of {what}")
        self.check_reachable(dialog, f"the file dialog of {what}")
        run("xdotool", "key", "Escape")
        self.gone(dialog, f"the file dialog of {what}")


def main_window(screen):
    program = screen.program
    screen.check_inside(program.window, "the main window")
    screen.check_reachable(program.window, "the main window")
    screen.file_dialog(program.window, OPEN_DESIGN, OPEN_DESIGN)
    screen.file_dialog(program.window, SAVE_DESIGN, SAVE_DESIGN)


# A transistor around f = 470 MHz, S-parameters and noise, as a maker's file gives it.
TWO_PORT = """! two-port
# MHz S MA R 50
300 0.62 -95 4.1 108 0.06 38 0.52 -40
470 0.55 -125 3.3 92 0.07 33 0.47 -52
600 0.5 -145 2.8 81 0.075 30 0.44 -61
! noise
300 0.9 0.45 60 0.25
470 1.1 0.4 95 0.22
600 1.3 0.37 120 0.2
"""


def transistor_window(screen):
    """Empty, then with a file for each transistor and a typed termination, which bring their
    own lines and boxes: inside the screen and every control in reach each time. The files stay
    in force, so that the analysis window shows their panels too."""
    program = screen.program
    screen.press(program.window, TRANSISTORS)
    window = screen.top(TRANSISTORS_TITLE)
    screen.check_inside(window, "the transistor window")
    screen.check_reachable(window, "the transistor window")
    screen.file_dialog(window, "File di Q1\u2026", "File di Q1")

    for side in ("Q1", "Q2"):
        path = program.out / f"screens-{screen.name}-{side.lower()}.s2p"
        path.write_text(TWO_PORT)
        dialog = screen.open_by(window, f"File di {side}\u2026",
                                f"the file dialog of File di {side}")
        run("xdotool", "type", "--delay", "4", "--", str(path))  # the name box has the focus
        run("xdotool", "key", "Return")
        screen.gone(dialog, f"the file dialog of File di {side}")
        wait_for("the file's name in the transistor window", lambda: any(
            path.name in n.name for n in descendants(window)))
    # The last termination, "R + jX", brings the boxes for R and X.
    for node, _ in screen.controls(window):
        if node.getRole() == pyatspi.ROLE_COMBO_BOX and node.name.startswith("Sorgente"):
            screen.steady(node, node.name)
            screen.click(node)
            run("xdotool", "key", "End", "Return")
            wait_for("the boxes of R and X", lambda: any(
                n.name.startswith("R della terminazione") for n, _ in screen.controls(window)))
            break
    else:
        raise Failure("no choice of Q1's termination in the transistor window")
    screen.transistor_size = screen.check_inside(window, "the transistor window with the files")[2:]
    screen.check_reachable(window, "the transistor window with the files")
    screen.press(window, "Applica")
    screen.press(window, "Chiudi")
    screen.gone(window, "the transistor window")


def analysis_window(screen, placement):
    program = screen.program
    screen.press(program.window, MATCHING)
    wait_for("the match", lambda: all(program.results()) or program.messages())
    if program.messages():
        raise Failure(f"the match said: {describe(program.messages()[0])}")
    screen.press(program.window, ANALYSIS)
    window = screen.top(ANALYSIS_TITLE)
    where = screen.check_inside(window, "the analysis window")
    main = program.extents(program.window)
    beside = overlap(where, main)[2] == 0 or overlap(where, main)[3] == 0
    if beside != (placement == "beside"):
        raise Failure(f"the analysis window at {where} beside the main window at {main}: "
                      f"{beside}, expected it {placement} it")
    screen.check_reachable(window, "the analysis window")
    screen.press(window, TUNER)
    wait_for("the tuner's controls", lambda: len(screen.controls(window)) > 60)
    # Without the trimmers' travel the yield says so in a message box, which opens on the
    # screen with its button in reach.
    screen.press(window, YIELD)
    box = wait_for("the message box", lambda: program.messages())[0]
    screen.check_inside(box, "the message box")
    screen.check_reachable(box, "the message box")
    run("xdotool", "key", "Return")
    screen.gone(box, "the message box")
    # The travel around C1 4.84 pF and C2 3.10 pF.
    for name, text in [("Minimo di C1 [pF]", "2"), ("Massimo di C1 [pF]", "8"),
                       ("Minimo di C2 [pF]", "1")]:
        screen.type_into(window, name, text)
    screen.type_into(window, "Massimo di C2 [pF]", "6", enter=True)
    screen.type_into(window, "Schede N", "500")
    screen.press(window, YIELD)
    # The boards are drawn while the window stays live; what it shows at the end is checked.
    wait_for("the yield to finish", lambda: not any(
        n.name == "Annulla" for n, _ in screen.controls(window)), timeout=120)
    if program.messages():
        raise Failure(f"a message on show after the yield: {describe(program.messages()[0])}")
    screen.check_reachable(window, "the analysis window with the tuner and the yield")
    screen.file_dialog(window, EXPORT_CSV, EXPORT_CSV)
    where = program.extents(window)
    size = screen.transistor_size
    if size[0] > where[2] or size[1] > where[3]:
        raise Failure(f"the transistor window {size} is larger than the analysis window {where}")
    program.screenshot_of(window, ANALYSIS_TITLE,
                          program.out / f"screens-analysis-{screen.name}.png")
    # Escape where a keyboard user is: in the window, after a click on its header.
    screen.click(next(n for n in descendants(window) if n.name == "Progetto analizzato"))
    run("xdotool", "key", "Escape")
    screen.gone(window, "the analysis window")


def main_message(screen):
    """The main window's own message box, once its boxes are emptied."""
    program = screen.program
    screen.press(program.window, CLEAR)
    wait_for("the results to empty", lambda: not any(program.results()))
    screen.press(program.window, MATCHING)
    box = wait_for("the message box", lambda: program.messages())[0]
    screen.check_inside(box, "the main window's message box")
    screen.check_reachable(box, "the main window's message box")
    run("xdotool", "key", "Return")
    screen.gone(box, "the main window's message box")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the built tarvosel binary")
    parser.add_argument("--out", required=True, help="folder for screenshots and logs")
    parser.add_argument("--scale", type=int, default=1, choices=[1, 2])
    parser.add_argument("--analysis", required=True, choices=["beside", "over"],
                        help="where the analysis window must open on this screen")
    parser.add_argument("--name", required=True, help="this run's name, for its files")
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)

    screens = []  # one for the run: the steps hand on what they measured

    def screen_of(program):
        if not screens:
            size = tuple(int(v) for v in run("xdotool", "getdisplaygeometry").split())
            screens.append(Screen(program, size, args.name))
        return screens[0]

    return drive(lambda: Program(args.app, args.scale, out / f"screens-{args.name}.log"),
                 [("main_window", lambda program: main_window(screen_of(program))),
                  ("transistor_window", lambda program: transistor_window(screen_of(program))),
                  ("analysis_window",
                   lambda program: analysis_window(screen_of(program), args.analysis)),
                  ("main_message", lambda program: main_message(screen_of(program)))],
                 f"on {args.name}", out / f"screens-failure-{args.name}.png", WHOLE_RUN)


if __name__ == "__main__":
    sys.exit(main())

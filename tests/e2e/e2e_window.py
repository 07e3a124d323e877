#!/usr/bin/python3
"""Tarvosel as its users meet it: the built binary in a real X server, found through the
accessibility tree and driven with real pointer and keyboard input (xdotool).

Run inside an X server and a D-Bus session with accessibility on, as ctest does:
  tests/with-xserver.sh dbus-run-session -- \
      /usr/bin/python3 tests/e2e/e2e_window.py --app build/app/tarvosel --out build/e2e --scale 1

Controls are found by accessible role and name (Qt 6.4 does not publish object names over
AT-SPI). Every wait polls against a deadline. On a failure the script prints what the
accessibility tree held, saves a picture of the screen, and always ends the program.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

try:
    import pyatspi
except ImportError:  # the system python has it from python3-pyatspi; a pyenv one does not
    sys.exit("e2e: pyatspi is missing (Debian package python3-pyatspi); run with /usr/bin/python3")
for tool, package in ("xdotool", "xdotool"), ("import", "imagemagick"), ("convert", "imagemagick"):
    if not shutil.which(tool):
        sys.exit(f"e2e: {tool} is missing (Debian package {package}); ./dev.sh test installs it")

POLL = 0.02  # seconds between two looks
WAIT = 20.0  # the longest any one step may take on a loaded machine, sanitizers and two cores
WHOLE_RUN = 100  # seconds; the watchdog ends a run that hangs somewhere no deadline reaches

TITLE = "Tarvosel"
SIZING = "Dimensiona rfc, L e C"
MATCHING = "Calcola C1 e C2"
CLEAR = "Azzera"
EXIT = "Esci"
ANALYSIS = "Analisi\u2026"
ANALYSIS_TITLE = "Tarvosel \u2014 analisi"
PARALLEL = "Parametri del transistor Q1 parallelo"
SERIES = "Parametri del transistor Q1 serie"

OHM = "[\u03a9]"
# Accessible names of the boxes; "RL [Ω]" names one box in each model, only one is ever shown.
RL, CL, LS, XL = f"RL {OHM}", "CL [pF]", "Ls [nH]", f"XL {OHM}"
RIN, XIN, F, LPAR = f"Rin {OHM}", f"Xin {OHM}", "f [MHz]", "Lpar [nH]"
RFC, L, C = "rfc [nH]", "L [nH]", "C [pF]"
RESULTS = ["C1 [pF]", "C2 [pF]", f"Req {OHM}", f"Xeq {OHM}", f"R {OHM}", f"X {OHM}"]

PARALLEL_BOXES = [RL, CL, LS]
SERIES_BOXES = [RL, XL]
COMMON_BOXES = [RIN, XIN, F, LPAR, RFC, L, C]
DEFAULTS = {RIN: "1.6", XIN: "5.2", F: "470", LPAR: "6", RFC: "50", L: "9.4", C: "30"}
PARALLEL_DEFAULTS = {RL: "20.3", CL: "12.9", LS: "1"}
SERIES_DEFAULTS = {RL: "12.7", XL: "-6.87"}

RESULT_TEXT = re.compile(r"-?\d\d\.\d\dE[+-]\d\d")
# A band as the analysis window writes it: edges in MHz, open where it reaches the sweep's end.
BAND_TEXT = re.compile(r"(\u2264 )?\d+\.\d+ \u2013 (\u2265 )?\d+\.\d+ MHz, ")

BOXES_ROLE = pyatspi.ROLE_TEXT
MESSAGE_ROLES = (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=WAIT):
    """probe() until it gives something true; objects that vanish meanwhile count as not yet."""
    end = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # an accessible that went away between two calls
            last_error = error
        if time.monotonic() > end:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"timed out after {timeout:g} s waiting for {what}{detail}")
        time.sleep(POLL)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def descendants(node):
    for child in node:
        if child is not None:
            yield child
            yield from descendants(child)


def text_of(node):
    """What a box holds, as a screen reader gets it."""
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        raise Failure(f"{node.getRoleName()} {node.name!r} exposes no text over AT-SPI")


def caption_of(node):
    """What a result caption shows. Qt 6.4 gives a label no text interface, and a label with
    an accessible name of its own no longer says its text; such a caption has to carry what
    it shows in its accessible description."""
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return node.description


def describe(node, depth=0):
    try:
        ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        where = f" at {ext.x},{ext.y} {ext.width}x{ext.height}"
    except Exception:
        where = ""
    try:
        held = f" text={node.queryText().getText(0, -1)!r}"
    except Exception:
        held = ""
    states = ",".join(pyatspi.stateToString(s) for s in node.getState().getStates())
    lines = [f"{'  ' * depth}{node.getRoleName()} {node.name!r}{held}{where} [{states}]"]
    for child in node:
        if child is not None:
            lines.append(describe(child, depth + 1))
    return "\n".join(lines)


class Program:
    """One run of the binary, seen through the accessibility tree and X."""

    def __init__(self, binary, scale, log_path):
        env = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_QPA_PLATFORM="xcb")
        env.pop("QT_SCALE_FACTOR", None)
        if scale != 1:
            env["QT_SCALE_FACTOR"] = str(scale)
        self.scale = scale
        self.percent = 100 * scale
        self.out = Path(log_path).parent  # pictures go beside the log
        self.app = None
        self.log = open(log_path, "w")
        self.process = subprocess.Popen([binary], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def attach(self):
        """Wait for the program on the accessibility bus and its window on the screen."""
        self.app = wait_for("tarvosel on the accessibility bus", self._find_app)
        self.window = wait_for(f"the window {TITLE!r}", self._find_window)
        # The window's controls live as long as it does: look them up once, ask each time
        # only whether they are on show and what they hold.
        self.controls = [(n.getRole(), n.name, n) for n in descendants(self.window)]
        self.xid, self.ratio = self._find_x_window()

    # -- finding things ------------------------------------------------------------------

    def _find_app(self):
        if self.process.poll() is not None:
            raise Failure(f"tarvosel ended at start with status {self.process.returncode}")
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def _find_window(self):
        for top in self.app:
            if (top is not None and top.name == TITLE and top.getRole() not in MESSAGE_ROLES
                    and showing(top) and self.extents(top)[2] > 0):
                return top
        return None

    def _find_x_window(self):
        """The X window that shows the frame, and how many X pixels make one AT-SPI pixel:
        Qt gives extents in its own scaled pixels, so at 200 % a point must be doubled."""
        x, y, width, height = self.extents(self.window)
        ids = wait_for("the X window of tarvosel", lambda: run(
            "xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
            "--name", f"^{TITLE}$").split())
        for xid in ids:
            geometry = run("xdotool", "getwindowgeometry", "--shell", xid)
            size = dict(line.split("=") for line in geometry.split())
            ratio = int(size["WIDTH"]) / width
            if abs(ratio - self.scale) < 0.01 and abs(int(size["HEIGHT"]) / height - ratio) < 0.01:
                return xid, ratio
        raise Failure(f"no X window of {self.scale}x the frame's {width}x{height} among {ids}")

    def extents(self, node):
        ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return ext.x, ext.y, ext.width, ext.height

    def find(self, role, name, root=None):
        """The one showing control of that role and name, in the window or in root."""
        if root is None:
            candidates = [n for r, m, n in self.controls if r == role and m == name]
        else:
            candidates = [n for n in descendants(root) if n.getRole() == role and n.name == name]
        found = [n for n in candidates if showing(n)]
        if len(found) != 1:
            raise Failure(f"{len(found)} showing {pyatspi.Role(role).value_nick} controls named "
                          f"{name!r}, expected one")
        return found[0]

    def box(self, name):
        return self.find(BOXES_ROLE, name)

    def hidden(self, role, name):
        """True when a control of that name exists and none of them is shown."""
        found = [n for r, m, n in self.controls if r == role and m == name]
        return bool(found) and not any(showing(n) for n in found)

    def messages(self):
        return [top for top in self.app
                if top is not None and top.getRole() in MESSAGE_ROLES and showing(top)]

    # -- input ---------------------------------------------------------------------------

    def click(self, node):
        x, y, width, height = self.extents(node)
        if width <= 0 or height <= 0:
            raise Failure(f"{node.getRoleName()} {node.name!r} has no area to click on")
        px = round((x + width / 2) * self.ratio)
        py = round((y + height / 2) * self.ratio)
        run("xdotool", "mousemove", "--sync", str(px), str(py), "click", "1")

    def type_into(self, name, text):
        """Click into the box, select all, type: what a person does to replace a value."""
        box = self.box(name)
        self.click(box)
        wait_for(f"the focus in box {name!r}",
                 lambda: box.getState().contains(pyatspi.STATE_FOCUSED))
        run("xdotool", "key", "--clearmodifiers", "ctrl+a")
        if text:
            run("xdotool", "type", "--delay", "4", "--", text)
        else:
            run("xdotool", "key", "BackSpace")
        wait_for(f"box {name!r} to hold {text!r}", lambda: text_of(box) == text)

    def press(self, caption):
        self.click(self.find(pyatspi.ROLE_PUSH_BUTTON, caption))

    def choose(self, caption):
        option = self.find(pyatspi.ROLE_RADIO_BUTTON, caption)
        self.click(option)
        wait_for(f"option {caption!r} to be set",
                 lambda: option.getState().contains(pyatspi.STATE_CHECKED))

    # -- what the user sees --------------------------------------------------------------

    def texts(self, names):
        return {name: text_of(self.box(name)) for name in names}

    def results(self):
        return [caption_of(self.find(pyatspi.ROLE_LABEL, name)) for name in RESULTS]

    def message(self):
        """The one message box on show: its text, checked to be the program's kind of box."""
        box = wait_for("a message box", lambda: self.messages())
        if len(box) != 1:
            raise Failure(f"{len(box)} message boxes at once")
        box = box[0]
        if box.name != TITLE:
            raise Failure(f"message box titled {box.name!r}, expected {TITLE!r}")
        buttons = [n.name for n in descendants(box) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        if buttons != ["OK"]:
            raise Failure(f"message box buttons {buttons}, expected only OK")
        text = wait_for("the text of the message box", lambda: "\n".join(
            n.name for n in descendants(box)
            if n.getRole() == pyatspi.ROLE_LABEL and showing(n) and n.name))
        return box, text

    def close_message(self, box, by_key=False):
        if by_key:  # the OK button has the focus, as a keyboard user finds it
            run("xdotool", "key", "Return")
        else:
            self.click(self.find(pyatspi.ROLE_PUSH_BUTTON, "OK", root=box))
        wait_for("the message box to close", lambda: not self.messages())

    def expect_message(self, caption, expected, by_key=False):
        """Press a command, read the one message it shows, close it."""
        self.press(caption)
        box, text = self.message()
        if text != expected:
            raise Failure(f"{caption!r} said {text!r}, expected {expected!r}")
        self.close_message(box, by_key)

    def no_message(self, after):
        if self.messages():
            _, text = self.message()
            raise Failure(f"{after} showed an unexpected message: {text!r}")

    # -- pictures and the end ------------------------------------------------------------

    def screenshot(self, path):
        run("import", "-window", self.xid, str(path))

    def screenshot_of(self, node, title, path):
        """A picture of another window of the program, checked to be the size it claims."""
        ids = wait_for(f"the X window {title!r}", lambda: run(
            "xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
            "--name", f"^{title}$").split())
        _, _, width, height = self.extents(node)
        want = (round(width * self.ratio), round(height * self.ratio))
        for xid in ids:
            run("import", "-window", xid, str(path))
            got = tuple(int(v) for v in run("identify", "-format", "%w %h", str(path)).split())
            if got == want:
                colours = len(histogram(path))
                if colours < 16:
                    raise Failure(f"{path.name}: only {colours} colours, the figures are missing")
                print(f"e2e: {path} {got[0]}x{got[1]}, {colours} colours")
                return
        raise Failure(f"no X window of {want[0]}x{want[1]} titled {title!r} among {ids}")

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def close_to(text, expected, what, exponent=None):
    """A result text in the pattern 00.00E+00 whose value is the expected figure, within
    half a unit of the figure's last digit plus half a unit of the text's own last digit."""
    if not RESULT_TEXT.fullmatch(text):
        raise Failure(f"{what}: {text!r} is not in the pattern 00.00E+00")
    if exponent is not None and not text.endswith(exponent):
        raise Failure(f"{what}: {text!r}, expected the exponent {exponent}")
    value = float(text)  # Python reads '.' whatever the locale
    figure = float(expected)
    decimals = len(expected.partition(".")[2])
    step = 10.0 ** int(text[-3:])
    tolerance = 0.5 * 10.0 ** -decimals + 0.005 * step + 1e-12
    if abs(value - figure) > tolerance:
        raise Failure(f"{what}: {text!r} reads {value:g}, expected about {expected}")


def check_results(program, expected, what):
    try:
        texts = wait_for(f"the results of {what}",
                         lambda: all(program.results()) and program.results())
    except Failure as failure:
        raise Failure(f"{failure}; the six result captions said {program.results()} over "
                      "AT-SPI (their text interface, else their description)")
    for name, text, figure in zip(RESULTS, texts, expected):
        close_to(text, figure, f"{what}, {name}")


def check_shown(program, model):
    """The boxes of the model in force are on show, those of the other model hidden."""
    if model == "parallel":
        shown, gone = [CL, LS], [XL]
    else:
        shown, gone = [XL], [CL, LS]
    for name in shown + [RL] + COMMON_BOXES:
        program.box(name)
    for name in gone:
        if not program.hidden(BOXES_ROLE, name):
            raise Failure(f"box {name!r} should be hidden in the {model} model")


# ------------------------------------------------------------------------------------------
# What a user does. Each step starts from what the step before left on screen.


def start_up(program):
    """The first look: the parallel model with the example values, no results yet, and
    every control a user acts on named for a screen reader, once."""
    x, y, width, height = program.extents(program.window)
    if (x, y, width, height) != (76, 116, 911, 523):
        raise Failure(f"window at {x},{y} {width}x{height}, expected 76,116 911x523")
    named = {}
    for role, name, node in program.controls:
        if role in (BOXES_ROLE, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON) and showing(
                node):
            if not name:
                raise Failure(f"a {node.getRoleName()} at {program.extents(node)} has no name")
            named.setdefault((role, name), []).append(node)
    twice = [name for (role, name), nodes in named.items() if len(nodes) > 1]
    if twice:
        raise Failure(f"controls on show under the same name: {twice}")
    parallel = program.find(pyatspi.ROLE_RADIO_BUTTON, PARALLEL)
    series = program.find(pyatspi.ROLE_RADIO_BUTTON, SERIES)
    if not parallel.getState().contains(pyatspi.STATE_CHECKED):
        raise Failure("the parallel model is not set at start")
    if series.getState().contains(pyatspi.STATE_CHECKED):
        raise Failure("the series model is set at start")
    check_shown(program, "parallel")
    held = program.texts(COMMON_BOXES + PARALLEL_BOXES)
    if held != {**DEFAULTS, **PARALLEL_DEFAULTS}:
        raise Failure(f"boxes at start: {held}")
    if any(program.results()):
        raise Failure(f"results at start: {program.results()}")
    for role, name in [(pyatspi.ROLE_PUSH_BUTTON, n) for n in (SIZING, MATCHING, CLEAR, EXIT)]:
        program.find(role, name)


def match_defaults(program):
    program.press(MATCHING)
    check_results(program, ["4.84", "3.10", "5.15", "-36.0", "5.15", "36.0"],
                  "the match of the parallel defaults")
    program.no_message("the match of the parallel defaults")
    if program.texts(COMMON_BOXES) != DEFAULTS:
        raise Failure(f"the match changed a box: {program.texts(COMMON_BOXES)}")


def match_series(program):
    """The series model shows its own boxes and matches with their example values. Its
    results differ from the parallel ones only beyond the digits shown, so this starts from
    the blank captions that no_match left."""
    before = program.results()
    if any(before):
        raise Failure(f"results on show before the series match: {before}")
    program.choose(SERIES)
    if program.find(pyatspi.ROLE_RADIO_BUTTON, PARALLEL).getState().contains(
            pyatspi.STATE_CHECKED):
        raise Failure("the parallel option stayed set beside the series one")
    check_shown(program, "series")
    if program.texts(SERIES_BOXES) != SERIES_DEFAULTS:
        raise Failure(f"series boxes: {program.texts(SERIES_BOXES)}")
    if program.results() != before:
        raise Failure("switching the model changed the results")
    program.press(MATCHING)
    check_results(program, ["4.85", "3.10", "5.15", "-36.0", "5.15", "36.0"],
                  "the match of the series defaults")
    program.no_message("the match of the series defaults")
    program.choose(PARALLEL)
    check_shown(program, "parallel")


def size_defaults(program):
    """Sizing fills rfc, C and L and leaves the last match on show."""
    shown = program.results()
    program.press(SIZING)
    wait_for("the sizing to write rfc", lambda: program.texts([RFC])[RFC] != DEFAULTS[RFC])
    held = program.texts([RFC, C, L])
    for name, figure in [(RFC, "48.9"), (C, "29.7"), (L, "10.3")]:
        close_to(held[name], figure, f"sizing of the parallel defaults, {name}", "E+00")
    program.no_message("the sizing of the parallel defaults")
    if program.results() != shown:
        raise Failure(f"the sizing changed the results: {program.results()}")


def field_errors(program):
    """A few messages of both commands, each ending its click with nothing changed."""
    program.type_into(RL, "")
    kept = program.texts([RFC, C, L])
    program.expect_message(
        SIZING, "Hai dimenticato di scrivere la resistenza di uscita RL del transistor Q1 in ohm")
    if program.texts([RFC, C, L]) != kept:
        raise Failure("a rejected sizing wrote its results")
    program.type_into(RL, PARALLEL_DEFAULTS[RL])

    # A comma is what an Italian keyboard offers; the window takes only the point.
    program.type_into(F, "470,5")
    program.expect_message(
        SIZING, "Errore di inserimento dati per la frequenza f in MHz. Puoi scrivere soltanto "
        "numeri razionali con il punto come separatore decimale, anche in forma esponenziale. "
        "Ad es: 1.23 , 1E-5 , 5E3", by_key=True)
    program.type_into(F, DEFAULTS[F])

    shown = program.results()
    program.type_into(RFC, "0")
    program.expect_message(MATCHING, "RFC non può essere 0!")
    if program.results() != shown:
        raise Failure("a click ended by the rfc rule changed the results")
    program.type_into(RFC, DEFAULTS[RFC])


def no_match(program):
    """Xin 20 has no conjugate match: the results go blank before the message says so."""
    program.type_into(XIN, "20")
    program.press(MATCHING)
    box, text = program.message()
    emptied = program.results()
    expected = "Con questi valori non è possibile l'adattamento coniugato"
    if text != expected:
        raise Failure(f"no match said {text!r}, expected {expected!r}")
    if any(emptied):
        raise Failure(f"results on show beside the no-match message: {emptied}")
    program.close_message(box)
    program.type_into(XIN, DEFAULTS[XIN])


def clear_and_exit(program):
    """"Azzera" empties every box of both models and the results; "Esci" ends the program."""
    program.press(CLEAR)
    wait_for("the boxes to empty", lambda: not any(program.texts(COMMON_BOXES).values()))
    held = program.texts(COMMON_BOXES + PARALLEL_BOXES)
    if any(held.values()) or any(program.results()):
        raise Failure(f"after {CLEAR}: boxes {held}, results {program.results()}")
    program.no_message(CLEAR)
    program.choose(SERIES)
    if any(program.texts(SERIES_BOXES).values()):
        raise Failure(f"hidden series boxes kept {program.texts(SERIES_BOXES)} after {CLEAR}")
    exit_with_zero(program)


def exit_with_zero(program):
    program.press(EXIT)
    try:
        status = program.process.wait(timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise Failure(f"tarvosel still runs {WAIT:g} s after {EXIT!r}")
    if status != 0:
        raise Failure(f"tarvosel ended with status {status} after {EXIT!r}")


def scaled_match(program):
    """At 200 % the controls are still where the accessibility tree says, once scaled."""
    program.press(MATCHING)
    check_results(program, ["4.84", "3.10", "5.15", "-36.0", "5.15", "36.0"],
                  "the match of the parallel defaults at 200 %")


def analysis_window(program):
    """After a match, "Analisi…" opens the analysis window on it: the bands read as MHz, and
    Escape closes it again. Its picture lands beside the main window's."""
    program.press(ANALYSIS)

    def opened():
        for top in program.app:
            if top is not None and top.name == ANALYSIS_TITLE and showing(top):
                return top
        return None

    window = wait_for(f"the window {ANALYSIS_TITLE!r}", opened)
    for name in ("Banda a 10 dB", "Banda a 20 dB"):
        label = program.find(pyatspi.ROLE_LABEL, name, root=window)
        text = wait_for(f"the text of {name!r}", lambda: caption_of(label))
        if not BAND_TEXT.match(text):
            raise Failure(f"{name!r} reads {text!r}, not a band in MHz")
        print(f"e2e: {name}: {text}")
    program.screenshot_of(window, ANALYSIS_TITLE, program.out / f"analysis-{program.percent}.png")
    # Escape where a keyboard user is: in the window, on its first key number.
    program.click(program.find(pyatspi.ROLE_LABEL, "Banda a 10 dB", root=window))
    run("xdotool", "key", "Escape")
    wait_for("the analysis window to close", lambda: not opened())
    program.no_message("the analysis window")


# ------------------------------------------------------------------------------------------
# The picture of the window.


def histogram(path):
    """Pixel count by RGB colour, from ImageMagick."""
    counts = {}
    out = run("convert", str(path), "-alpha", "off", "-format", "%c", "histogram:info:-")
    for line in out.splitlines():
        m = re.match(r"\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)", line)
        if m:
            counts[tuple(int(v) for v in m.group(2, 3, 4))] = int(m.group(1))
    return counts


def check_screenshot(program, path):
    program.screenshot(path)
    width, height = (int(v) for v in run("identify", "-format", "%w %h", str(path)).split())
    want = (round(911 * program.ratio), round(523 * program.ratio))
    if (width, height) != want:
        raise Failure(f"{path.name} is {width}x{height}, expected the client area {want}")
    counts = histogram(path)
    total = width * height
    grey = counts.get((192, 192, 192), 0)
    if len(counts) < 8 or max(counts, key=counts.get) != (192, 192, 192) or grey < total // 3:
        raise Failure(f"{path.name}: {len(counts)} colours, grey {grey} of {total} pixels: "
                      "not the window's grey face")
    for colour, least, what in [((255, 255, 255), total // 100, "white boxes"),
                                ((255, 0, 0), 200, "red frames of f and Lpar"),
                                ((0, 0, 0), 200, "black text and drawing")]:
        if counts.get(colour, 0) < least:
            raise Failure(f"{path.name}: {counts.get(colour, 0)} pixels of {colour}, expected "
                          f"at least {least} for the {what}")
    print(f"e2e: {path} {width}x{height}, {len(counts)} colours, grey {100 * grey // total} %, "
          f"white {counts.get((255, 255, 255), 0)}, red {counts.get((255, 0, 0), 0)}, "
          f"black {counts.get((0, 0, 0), 0)} pixels")


# ------------------------------------------------------------------------------------------


def drive(program_of, steps, where, shot, whole_run=WHOLE_RUN):
    """Starts the program with program_of() and runs each (name, step(program)) under a
    watchdog; on a failure prints the error, the accessibility tree and where the picture of
    the screen went. Always ends the program. Gives the exit status."""

    def watchdog(signum, frame):
        raise Failure(f"the whole run took longer than {whole_run} s")

    signal.signal(signal.SIGALRM, watchdog)
    signal.alarm(whole_run)
    began = time.monotonic()
    program = None
    step = "start"
    try:
        program = program_of()
        program.attach()
        for step, action in steps:
            action(program)
            print(f"e2e: {step} passed ({time.monotonic() - began:.1f} s)")
    except Exception as failure:  # a tool or the bus may break too; all end the same way
        kind = "" if isinstance(failure, Failure) else f"{type(failure).__name__}: "
        print(f"e2e: FAILED in {step} {where}: {kind}{failure}")
        try:
            if program is not None and program.app is not None:
                print(describe(program.app))
            else:
                apps = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
                print(f"e2e: applications on the accessibility bus: {apps}")
        except Exception as error:
            print(f"e2e: the accessibility tree could not be read: {error}")
        if program is not None:
            print(f"e2e: the program's output is in {program.log.name}")
        try:
            run("import", "-window", "root", str(shot))
            print(f"e2e: the screen at the failure is in {shot}")
        except Exception as error:
            print(f"e2e: no picture of the screen: {error}")
        return 1
    finally:
        signal.alarm(0)
        if program is not None:
            program.end()
    print(f"e2e: all passed {where} in {time.monotonic() - began:.1f} s")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", required=True, help="the built tarvosel binary")
    parser.add_argument("--out", required=True, help="folder for screenshots and logs")
    parser.add_argument("--scale", type=int, default=1, choices=[1, 2])
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    percent = 100 * args.scale

    if args.scale == 1:
        steps = [start_up, match_defaults, analysis_window, no_match, match_series, size_defaults,
                 field_errors, clear_and_exit]
    else:
        steps = [start_up, scaled_match, analysis_window, exit_with_zero]
    shot = out / f"screenshot-{percent}.png"
    return drive(lambda: Program(args.app, args.scale, out / f"tarvosel-{percent}.log"),
                 [("screenshot", lambda program: check_screenshot(program, shot))] +
                 [(step.__name__, step) for step in steps],
                 f"at {percent} %", out / f"failure-{percent}.png")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The installed program as a script meets it: exit statuses, one result per line, every
output valid against the result schema, every design valid against the design schema, and no
library of a window among what it links."""

import json
import os
import select
import subprocess
import sys
import tempfile

import jsonschema

CLI, SCHEMAS = sys.argv[1], sys.argv[2]

with open(os.path.join(SCHEMAS, "tarvosel-design.schema.json"), encoding="utf-8") as f:
    DESIGN = jsonschema.Draft202012Validator(json.load(f))
with open(os.path.join(SCHEMAS, "tarvosel-result.schema.json"), encoding="utf-8") as f:
    RESULT = jsonschema.Draft202012Validator(json.load(f))

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(args, stdin=""):
    done = subprocess.run([CLI, *args], input=stdin.encode(), capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def failed(value):
    """Whether a result has an error: its own, or one in a feature's object."""
    return "error" in value or any(isinstance(v, dict) and "error" in v for v in value.values())


def results(stdout, what):
    lines = stdout.splitlines()
    for line in lines:
        value = json.loads(line)
        problems = [e.message for e in RESULT.iter_errors(value)]
        check(not problems, f"{what}: {line} against the schema: {problems}")
    return [json.loads(line) for line in lines]


EXAMPLE = {
    "version": 1, "model": "parallelo",
    "parallelo": {"RL": "20.3", "CL": "12.9", "Ls": "1"},
    "serie": {"RL": "12.7", "XL": "-6.87"},
    "Rin": "1.6", "Xin": "5.2", "f": "470", "Lpar": "6", "rfc": "50", "C": "30", "L": "9.4",
    "span": "20", "mapSpan": "20", "C1min": "", "C1max": "", "C2min": "", "C2max": "",
    "Q": {"rfc": "", "L": "", "C": "", "C1": "", "C2": "", "Lpar": ""}, "series": "nessuna",
}

# The example without the ends of the ranges, for the ranges as lists: a range and its own end
# are refused together.
RANGED = {k: v for k, v in EXAMPLE.items() if k not in ("C1min", "C1max", "C2min", "C2max")}

DESIGNS = [
    EXAMPLE,
    {**EXAMPLE, "model": "serie", "analisi": True},
    {**EXAMPLE, "command": "dimensiona", "analisi": True, "span": "50"},
    {**EXAMPLE, "Xin": "20"},                       # no match
    {**EXAMPLE, "f": ""},                           # refused by the window's check
    {**EXAMPLE, "command": "dimensiona", "Lpar": ""},  # sized, then refused
    {"model": "serie", "serie": {"RL": 12.7, "XL": -6.87}, "Rin": 1.6, "Xin": 5.2, "f": 4.7e2,
     "Lpar": 6, "rfc": 50, "C": 30, "L": 9.4, "analisi": True, "span": 5},
    # Real parts: typical Q with a series, heavy losses, a refused Q.
    {**EXAMPLE, "Q": {"rfc": "100", "L": "100", "C": "1000", "C1": "400", "C2": "400",
                      "Lpar": "100"}, "series": "E12"},
    {**EXAMPLE, "model": "serie", "Q": {"rfc": "2", "L": "2", "C": "2", "C1": "2", "C2": "2",
                                        "Lpar": "2"}, "series": "E192"},
    {**EXAMPLE, "Q": {"rfc": "", "L": "0", "C": "", "C1": "", "C2": "", "Lpar": ""}},
    {**RANGED, "C1_range": [4.6, 5.1], "C2_range": [2.95, 3.25],
     "yield": {"N": 2000, "seed": 3, "distribution": "normale", "target_db": 30,
               "spread": {"L": 10, "Xin": 5}}},
    {**EXAMPLE, "yield": {"N": 100}},               # no travel: the yield's own error
]
# A first root the main window refuses for XB > 0 though its C2 is a capacitor.
REFUSED = {**EXAMPLE, "model": "serie", "serie": {"RL": "12.7803", "XL": "33.7323"}, "f": "100",
           "Lpar": "14.3153", "rfc": "82.0287", "C": "52.4954", "L": "4.2438", "Rin": "3.857",
           "Xin": "-7.4843"}
HELD = [
    {**EXAMPLE, "C1_set": 5.1, "C2_set": "3.2", "analisi": True},
    {**EXAMPLE, "Xin": "20", "C1_set": "4.9", "C2_set": "3.1"},  # held without a match
    {**EXAMPLE, "C1_set": "4.9"},                                # refused: half a pair
]

for design in DESIGNS + HELD + [REFUSED]:
    problems = [e.message for e in DESIGN.iter_errors(design)]
    check(not problems, f"design {design} against its schema: {problems}")

with tempfile.TemporaryDirectory() as folder:
    # One file each: exit 0 with results, 1 with the window's message, 2 for a file that is no
    # design at all.
    expected = [0, 0, 0, 1, 1, 1]
    for i, (design, status) in enumerate(zip(DESIGNS, expected)):
        path = os.path.join(folder, f"d{i}.tarvosel")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(design, f)
        code, out, _ = run([path])
        check(code == status, f"file {i}: exit {code}, want {status}")
        [value] = results(out, f"file {i}")
        check(failed(value) == (status == 1), f"file {i}: {value}")
    broken = os.path.join(folder, "broken.tarvosel")
    with open(broken, "w", encoding="utf-8") as f:
        f.write('{"version": 2}')
    code, out, _ = run([broken])
    check(code == 2 and "versione 2" in json.loads(out)["error"], f"newer file: {code} {out}")
    code, out, _ = run([os.path.join(folder, "none.tarvosel")])
    check(code == 2 and "non esiste" in json.loads(out)["error"], f"missing file: {code} {out}")

# The yield: its classes add up, its ranking names the spread parts; without a travel it says so
# and the match stands.
code, out, _ = run(["--batch"], json.dumps(DESIGNS[-2]) + "\n" + json.dumps(DESIGNS[-1]) + "\n")
tuned, untravelled = results(out, "yield")
y = tuned["yield"]
check(abs(sum(y["classes"].values()) - 1) < 1e-12 and y["classes"]["tunable"] == y["fraction"],
      f"yield classes: {y}")
check(y["boards"] == 2000 and [r["part"] for r in y["ranking"]] == ["L", "Xin"], f"ranking: {y}")
check("C1" in untravelled and "corse di C1 e di C2" in untravelled["yield"]["error"],
      f"yield without travel: {untravelled}")

# The refused root: the window's verdict stays the error and the status, the roots say what is.
code, out, _ = run(["--batch"], json.dumps(REFUSED) + "\n")
(refused,) = results(out, "refused first root")
check(code == 1 and "error" in refused and
      [(r["root"], r["status"]) for r in refused["roots"]] ==
      [("first", "refused_xb_positive"), ("second", "not_realisable")] and
      abs(refused["roots"][0]["C2"]["value"] - 282.580) < 1e-3, f"refused root: {code} {refused}")

# Held trimmers: figures there, with or without a match; half a pair is refused.
code, out, _ = run(["--batch"], "\n".join(json.dumps(d) for d in HELD) + "\n")
held, unmatched, half = results(out, "held")
check(held["C1_set"]["value"] == 5.1 and "C1" in held and "band10" in held, f"held: {held}")
check("C1" not in unmatched and "return_loss_db" in unmatched, f"held unmatched: {unmatched}")
check("insieme" in half.get("C1_set", {}).get("error", "") and "C1" in half,
      f"half a pair: {half}")

# Stability: a potentially unstable Q1 and a stable Q2 from their files' copies, with a travel
# and self-resonant chokes; then the cure's series resistor made part of Q1.
def device_file(gain):
    import cmath
    lines = ["# MHz S MA R 50"]
    for f in range(100, 520, 20):
        x = f / 100
        s = [(0.3 + 0.5 * gain - 0.02 * x, -40 - 10 * x), (2.6 + 2.4 * gain - 0.3 * x, 110 - 12 * x),
             (0.03 + 0.06 * gain, 50 - 2 * x), (0.4 + 0.35 * gain - 0.02 * x, -30 - 6 * x)]
        lines.append(f"{f} " + " ".join(f"{m!r} {a!r}" for m, a in s))
    return "\n".join(lines) + "\n"


STABILITY = {**RANGED, "command": "dimensiona", "f": "300",
             "q1_touchstone": "q1.s2p", "q1_touchstone_data": device_file(1),
             "q2_touchstone": "q2.s2p", "q2_touchstone_data": device_file(0),
             "C1_range": [0.5, 8], "C2_range": [0.1, 3], "srf": {"rfc": "900", "L": ""}}
check(not list(DESIGN.iter_errors(STABILITY)), "stability design against its schema")
code, out, _ = run(["--batch"], json.dumps(STABILITY) + "\n")
[unstable] = results(out, "stability")
cure = unstable.get("stabilizer", {}).get("q1", {})
check("source_circle" in unstable.get("stability", {}).get("q1", {}) and
      "chain_stability" in unstable and cure.get("series_ohm"), f"stability: {unstable}")
if cure.get("series_ohm"):
    fixed = {**STABILITY, "stabilizer": f"q1 serie {cure['series_ohm']!r}"}
    code, out, _ = run(["--batch"], json.dumps(fixed) + "\n")
    [stabilised] = results(out, "stabilised")
    check(stabilised["stability"]["q1"]["mu"] >= 1 and "q1" not in stabilised["stabilizer"],
          f"stabilised: {stabilised}")
check(cure.get("series_chain_nf_db", 0) is None and cure.get("shunt_chain_nf_db", 0) is None,
      f"cure's noise without noise data: {cure}")
# With noise data in both files the cure's chain noise figure is there, never below Q1's own.
DEVICE_NOISE = "100 0.9 0.42 60 0.24\n300 1.1 0.40 75 0.23\n500 1.3 0.38 85 0.22\n"
noisy = {**STABILITY, "q1_touchstone_data": device_file(1) + DEVICE_NOISE,
         "q2_touchstone_data": device_file(0) + DEVICE_NOISE}
code, out, _ = run(["--batch"], json.dumps(noisy) + "\n")
[noisy_result] = results(out, "cure's noise")
noisy_cure = noisy_result.get("stabilizer", {}).get("q1", {})
q1_nf = noisy_result.get("noise", {}).get("q1_nf_db")
check(isinstance(q1_nf, float) and
      all(isinstance(noisy_cure.get(f"{kind}_chain_nf_db"), float) and
          noisy_cure[f"{kind}_chain_nf_db"] >= q1_nf for kind in ("series", "shunt")
          if noisy_cure.get(f"{kind}_ohm") is not None) and noisy_cure.get("series_ohm"),
      f"cure's noise: {noisy_result.get('noise')} {noisy_cure}")

# A batch: every line its result in order, the bad ones too, and the status says so.
lines = [json.dumps(d) for d in DESIGNS] + ["[]", '{"freq": "470"}', '{"f": {"MHz": 470}}']
code, out, _ = run(["--batch"], "\n".join(lines) + "\n")
values = results(out, "batch")
check(code == 1, f"batch with errors: exit {code}")
check(len(values) == len(lines), f"batch: {len(values)} results for {len(lines)} lines")
check([failed(v) for v in values] ==
      [False, False, False, True, True, True, False, False, False, True, False, True, True, True,
       True],
      f"batch: {values}")
check(values[7]["lossy"]["outcome"] == "converged" and
      values[7]["standard"]["rfc"]["value"] == 47, f"real parts: {values[7]}")
check(values[8]["lossy"]["reason"] == "matches_vanish", f"heavy losses: {values[8]}")
check("maggiore di zero" in values[9]["lossy"]["error"] and "C1" in values[9] and
      "error" not in values[9], f"refused Q: {values[9]}")
check(values[1]["band20"][0]["open"] is False and "tolerance20" in values[1], "analysis keys")
check("rfc" in values[2] and "rfc" in values[5] and "error" in values[5], "sizing keys")
code, out, _ = run(["--batch", "--jobs", "3"], "\n".join(lines[:3]))
check(code == 0 and len(out.splitlines()) == 3, f"clean batch: exit {code}")

# The same design alone and in a batch gives the same bytes.
_, single, _ = run(["--batch"], lines[1])
check(single.splitlines()[0] == out.splitlines()[1], "a line alone and among others")

code, out, _ = run(["--help"])
check(code == 0 and "--batch" in out and "Uso:" in out, "help")
for args in (["--nope"], [], ["a", "b"], ["--jobs", "0", "--batch"], ["--batch", "x"]):
    code, _, err = run(args)
    check(code == 3 and err.startswith("tarvosel-cli: "), f"usage {args}: {code} {err}")

# --jobs: digits only, from 1 to 1024; without a value it says so.
for value, status in (("1", 0), ("1024", 0), ("0", 3), ("1025", 3), ("+4", 3), (" 4", 3),
                      ("4 ", 3), ("-18446744073709551615", 3), ("18446744073709551617", 3),
                      ("4x", 3), ("", 3), ("0x4", 3)):
    code, _, err = run(["--batch", "--jobs", value], "")
    check(code == status, f"--jobs {value!r}: exit {code}, want {status}: {err}")
    check(status == 0 or f"«{value}»" in err, f"--jobs {value!r} names the value: {err}")
code, _, err = run(["--batch", "--jobs"])
check(code == 3 and "manca il valore di --jobs" in err, f"--jobs without a value: {code} {err}")

# An error in any part of a line makes the status 1, the line's other results standing.
for part in ({"N": "abc"}, {"N": 0}, {"seed": -1}, {"distribution": "piatta"}, {"target_db": "x"}):
    design = {**DESIGNS[10], "yield": {**DESIGNS[10]["yield"], **part}}
    for args, stdin in ((["--batch"], json.dumps(design) + "\n"),
                        (["--batch"], json.dumps(EXAMPLE) + "\n" + json.dumps(design))):
        code, out, _ = run(args, stdin)
        value = results(out, f"yield {part}")[-1]
        check(code == 1 and "error" in value["yield"] and "C1" in value,
              f"yield {part} in a batch: exit {code}, {value}")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "yield.tarvosel")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(design, f)
        code, out, _ = run([path])
        check(code == 1 and "error" in json.loads(out)["yield"], f"yield {part}: exit {code}")

# Through a pipe, each line is answered as soon as it is written; the wait only guards against
# a hang.
with subprocess.Popen([CLI, "--batch"], stdin=subprocess.PIPE, stdout=subprocess.PIPE) as cli:
    for design in (EXAMPLE, {"f": "470"}, EXAMPLE):
        cli.stdin.write((json.dumps(design) + "\n").encode())
        cli.stdin.flush()
        ready, _, _ = select.select([cli.stdout], [], [], 10)
        check(bool(ready), f"no answer through a pipe to {design}")
        if not ready:
            break
        check(json.loads(cli.stdout.readline()) == results(run(["--batch"], json.dumps(design))[1],
                                                           "alone")[0], "pipe answer")
    cli.stdin.close()
    check(cli.wait(timeout=60) == 1, "pipe: exit status")

# Noise: where Q2's file has noise data at f, the plain numbers of "noise", its matches of both
# kinds with the chain's figure, and a budget of 100 %; none without the noise block.
NETWORK = """# MHz S MA R 50
400 0.35 -90 2.4 70 0.04 50 0.38 -50
470 0.34 -96 2.3 64 0.042 48 0.37 -53
550 0.33 -102 2.2 58 0.044 46 0.36 -56
"""
NOISE = "400 0.9 0.42 60 0.24\n500 1.1 0.40 75 0.23\n550 1.2 0.39 82 0.22\n"
with tempfile.TemporaryDirectory() as folder:
    noisy, quiet = os.path.join(folder, "noisy.s2p"), os.path.join(folder, "quiet.s2p")
    with open(noisy, "w", encoding="utf-8") as f:
        f.write(NETWORK + NOISE)
    with open(quiet, "w", encoding="utf-8") as f:
        f.write(NETWORK)
    chain = {**EXAMPLE, "model": "serie", "command": "dimensiona", "q1_touchstone": noisy,
             "q2_touchstone": noisy}
    lossy = {**chain, "Q": {"rfc": "40", "L": "60", "C": "300", "C1": "200", "C2": "200",
                            "Lpar": "50"}}
    only_q2 = {**chain, "q1_touchstone": quiet}
    no_noise = {**chain, "q2_touchstone": quiet}
    code, out, _ = run(["--batch"], "\n".join(json.dumps(d) for d in
                                               (chain, lossy, only_q2, no_noise)) + "\n")
    ideal, real, alone, none = results(out, "noise")
    for what, value in (("ideal", ideal), ("lossy", real)):
        n = value.get("noise", {})
        kinds = [m["kind"] for m in n.get("noise_match", [])]
        check("zopt" in kinds and "minimum" in kinds and
              all(isinstance(m["chain_gain_db"], float) for m in n["noise_match"]),
              f"noise matches {what}: {n}")
        check(abs(sum(n["noise_budget"].values()) - 100) < 1e-9, f"noise budget {what}: {n}")
        check(n["chain_nf_db"] >= n["q1_nf_db"] > 0, f"chain figure {what}: {n}")
    check("chain_nf_db" not in alone["noise"] and "q1" not in alone["noise"]["noise_budget"] and
          all("interstage_q2_nf_db" in m for m in alone["noise"]["noise_match"]),
          f"noise without Q1's: {alone}")
    check("noise" not in none, f"no noise block: {none}")

needed = subprocess.run(["readelf", "-d", CLI], capture_output=True, text=True).stdout
check("libQt6Core" in needed or "libQt6" not in needed, "readelf")
for library in ("libQt6Gui", "libQt6Widgets"):
    check(library not in needed, f"tarvosel-cli links {library}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)

#!/usr/bin/python3
"""Checks that a built executable carries the hardening a Debian build gives it.

usage: check_hardening.py BINARY [--fortified]
  --fortified  the tree was built with _FORTIFY_SOURCE (not a Debug or sanitizer tree):
               fortifiable calls must be checked ones
"""

import re
import subprocess
import sys

# Calls glibc can replace with a *_chk variant; seeing only plain ones means FORTIFY is off.
FORTIFIABLE = {
    "memcpy", "memmove", "mempcpy", "memset", "stpcpy", "stpncpy", "strcat", "strcpy",
    "strncat", "strncpy", "sprintf", "snprintf", "vsprintf", "vsnprintf", "printf", "fprintf",
    "vprintf", "vfprintf", "dprintf", "vdprintf", "asprintf", "vasprintf", "fgets", "fread",
    "read", "pread", "pread64", "readlink", "readlinkat", "getcwd", "realpath", "wcscpy",
    "wcsncpy", "wmemcpy", "wmemset", "wcrtomb", "mbstowcs", "wcstombs", "ptsname_r",
    "ttyname_r", "getlogin_r", "gethostname", "getdomainname", "confstr", "getgroups",
    "recv", "recvfrom", "poll", "ppoll", "fdelt", "longjmp", "syslog", "vsyslog",
}
COMPILER_EMITTED = {"memcpy", "memmove", "memset"}


def readelf(binary, *options):
    return subprocess.run(["readelf", "-W", *options, binary], check=True,
                          capture_output=True, text=True).stdout


def imported_symbols(binary):
    names = set()
    for line in readelf(binary, "--dyn-syms").splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) >= 8 and fields[6] == "UND":
            names.add(fields[7].split("@")[0])
    return names


def main():
    args = [a for a in sys.argv[1:] if a]  # ctest passes an unset option as ""
    if not args or args[0].startswith("-"):
        sys.exit(__doc__)
    binary, flags = args[0], set(args[1:])
    unknown = flags - {"--fortified"}
    if unknown:
        sys.exit(f"unknown option {sorted(unknown)[0]}\n{__doc__}")

    header = readelf(binary, "--file-header")
    segments = readelf(binary, "--program-headers")
    dynamic = readelf(binary, "--dynamic")
    imports = imported_symbols(binary)
    failures = []

    def check(ok, what, detail=""):
        print(("ok      " if ok else "FAILED  ") + what
              + (f": {detail}" if detail and not ok else ""))
        if not ok:
            failures.append(what)

    elf_type = re.search(r"^\s*Type:\s+(\S+)", header, re.M)
    check(elf_type is not None and elf_type.group(1) == "DYN" and "INTERP" in segments,
          "position-independent executable (ELF type DYN with an interpreter)")
    check(re.search(r"^\s*GNU_RELRO\b", segments, re.M) is not None, "GNU_RELRO segment")
    check(re.search(r"\(FLAGS\)\s.*\bBIND_NOW\b|\(FLAGS_1\)\s.*\bNOW\b|\(BIND_NOW\)", dynamic)
          is not None, "immediate binding (BIND_NOW / FLAGS_1 NOW): full RELRO")
    # Type Offset VirtAddr PhysAddr FileSiz MemSiz Flg Align, where Flg may hold a space.
    stack = [line.split() for line in segments.splitlines() if line.split()[:1] == ["GNU_STACK"]]
    check(len(stack) == 1 and "E" not in "".join(stack[0][6:-1]),
          "non-executable stack (GNU_STACK without E)")

    check("__stack_chk_fail" in imports, "stack protector (__stack_chk_fail referenced)")

    if "--fortified" in flags:
        checked = sorted(n for n in imports if n.startswith("__") and n.endswith("_chk")
                         and n != "__stack_chk_fail")
        plain = sorted(imports & FORTIFIABLE)
        # The compiler emits these itself for block copies and initialisations, and
        # libstdc++ reaches them through builtins; no FORTIFY wrapper stands in that path.
        telling = [n for n in plain if n not in COMPILER_EMITTED]
        if checked:
            check(True, "FORTIFY: checked calls " + ", ".join(checked)
                  + (" (plain where the size is unknown: " + ", ".join(plain) + ")"
                     if plain else ""))
        else:
            check(not telling, "FORTIFY: a checked call wherever a fortifiable one is made",
                  "only plain " + ", ".join(telling))
            if not telling:
                print("note    no call that FORTIFY rewrites is in the binary"
                      + (" (plain " + ", ".join(plain) + " come from the compiler)"
                         if plain else ""))
    else:
        print("skipped FORTIFY: not built with _FORTIFY_SOURCE")

    if failures:
        sys.exit(f"{binary}: {len(failures)} hardening check(s) failed")


if __name__ == "__main__":
    main()

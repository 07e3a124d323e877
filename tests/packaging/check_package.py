#!/usr/bin/python3
"""Checks what a user's system receives: the tree `cmake --install` lays down, or the .deb.

usage: check_package.py install BUILD_DIR APP_ID
       check_package.py deb BUILD_DIR APP_ID VERSION
  install  installs into a temporary DESTDIR, validates the desktop entry and the metainfo
           and starts the installed program
  deb      builds the package with cpack into a temporary folder, checks its control fields
           and payload and starts the packaged program
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

failures = []


def check(ok, what, detail=""):
    print(("ok      " if ok else "FAILED  ") + what + (f": {detail}" if detail and not ok else ""))
    if not ok:
        failures.append(what)
    return ok


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def expected_files(app_id):
    icons = "usr/share/icons/hicolor"
    files = {
        "usr/bin/tarvosel": None,
        "usr/bin/tarvosel-cli": None,
        "usr/share/man/man1/tarvosel-cli.1": None,
        "usr/share/tarvosel/tarvosel-design.schema.json": None,
        "usr/share/tarvosel/tarvosel-result.schema.json": None,
        f"usr/share/mime/packages/{app_id}.xml": None,
        f"usr/share/applications/{app_id}.desktop": None,
        f"usr/share/metainfo/{app_id}.metainfo.xml": None,
        f"{icons}/scalable/apps/{app_id}.svg": None,
    }
    for size in (16, 32):
        files[f"{icons}/{size}x{size}/apps/{app_id}.png"] = size
    return files


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_tree(root, app_id):
    """The installed files are all there, consistent with each other and valid."""
    for path, size in expected_files(app_id).items():
        full = os.path.join(root, path)
        if not check(os.path.isfile(full), f"installed {path}"):
            continue
        if size is not None:
            check(png_size(full) == (size, size), f"{path} is a {size}x{size} PNG",
                  f"found {png_size(full)}")
    check(os.access(os.path.join(root, "usr/bin/tarvosel"), os.X_OK),
          "usr/bin/tarvosel is executable")

    desktop = os.path.join(root, f"usr/share/applications/{app_id}.desktop")
    metainfo = os.path.join(root, f"usr/share/metainfo/{app_id}.metainfo.xml")
    if os.path.isfile(desktop):
        result = run("desktop-file-validate", desktop)
        check(result.returncode == 0 and not result.stdout.strip(),
              "desktop-file-validate accepts the desktop entry", result.stdout + result.stderr)
        with open(desktop, encoding="utf-8") as f:
            keys = dict(re.findall(r"^([A-Za-z]+)=(.*)$", f.read(), re.M))
        check(keys.get("Exec", "").split()[:1] == ["tarvosel"],
              "the desktop entry starts the installed binary", keys.get("Exec"))
        check(keys.get("Icon") == app_id, "the desktop entry names the installed icon",
              keys.get("Icon"))
        check(keys.get("Exec", "").split()[1:] == ["%f"], "the desktop entry takes one file",
              keys.get("Exec"))
        check(keys.get("MimeType") == "application/x-tarvosel;",
              "the desktop entry opens designs", keys.get("MimeType"))
    # The shared MIME database built from the installed entry knows a design by its name.
    mime = os.path.join(root, "usr/share/mime")
    if os.path.isdir(os.path.join(mime, "packages")):
        result = run("update-mime-database", mime)
        check(result.returncode == 0, "update-mime-database accepts the MIME entry",
              result.stdout + result.stderr)
        globs = os.path.join(mime, "globs2")
        text = open(globs, encoding="utf-8").read() if os.path.isfile(globs) else ""
        check("application/x-tarvosel:*.tarvosel" in text, "*.tarvosel is a design", text)
    if os.path.isfile(metainfo):
        result = run("appstreamcli", "validate", "--no-net", metainfo)
        check(result.returncode == 0, "appstreamcli validate --no-net accepts the metainfo",
              result.stdout + result.stderr)
        # The tree check also finds the desktop entry the metainfo launches.
        result = run("appstreamcli", "validate-tree", "--no-net", root)
        check(result.returncode == 0, "appstreamcli validate-tree --no-net accepts the tree",
              result.stdout + result.stderr)
        with open(metainfo, encoding="utf-8") as f:
            text = f.read()
        check(f"<id>{app_id}</id>" in text
              and f'<launchable type="desktop-id">{app_id}.desktop</launchable>' in text,
              "the metainfo's id and launchable name the desktop entry")


def check_starts(binary):
    """The program opens its window and keeps running until it is closed."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    process = subprocess.Popen([binary], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    try:
        output = process.communicate(timeout=3)[0]
        check(False, f"{binary} starts", f"exited with {process.returncode}: {output}")
    except subprocess.TimeoutExpired:
        process.terminate()
        process.communicate()
        check(True, f"{binary} starts")


def check_install(build_dir, app_id, work):
    root = os.path.join(work, "root")
    env = dict(os.environ, DESTDIR=root)
    result = run("cmake", "--install", build_dir, "--prefix", "/usr", env=env)
    if not check(result.returncode == 0, "cmake --install", result.stdout + result.stderr):
        return
    check_tree(root, app_id)
    check_starts(os.path.join(root, "usr/bin/tarvosel"))


def check_deb(build_dir, app_id, version, work):
    result = run("cpack", "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
                 "-B", work)
    if not check(result.returncode == 0, "cpack -G DEB", result.stdout + result.stderr):
        return
    arch = run("dpkg", "--print-architecture").stdout.strip()
    deb = os.path.join(work, f"tarvosel_{version}_{arch}.deb")
    if not check(os.path.isfile(deb), f"package file tarvosel_{version}_{arch}.deb",
                 ", ".join(os.listdir(work))):
        return

    fields = {}
    for name in ("Package", "Version", "Architecture", "Section", "Maintainer", "Homepage",
                 "Description", "Depends"):
        fields[name] = run("dpkg-deb", "-f", deb, name).stdout.strip()
    check(fields["Package"] == "tarvosel" and fields["Version"] == version,
          "package name and version", f"{fields['Package']} {fields['Version']}")
    for name in ("Section", "Homepage", "Description"):
        check(fields[name] != "", f"{name} field")
    check(re.fullmatch(r"[^<>@]+ <[^<>@\s]+@example\.org>", fields["Maintainer"]) is not None,
          "Maintainer is a project address", fields["Maintainer"])
    depends = {re.split(r"[\s(]", d.strip())[0] for d in fields["Depends"].split(",")}
    # libqt6gui6 comes with libqt6widgets6; dpkg-shlibdeps names it only if the binary
    # itself calls into QtGui.
    for needed in ("libc6", "libstdc++6", "libqt6core6", "libqt6widgets6", "fonts-liberation2",
                   "fonts-dejavu-core", "qt6-qpa-plugins", "qt6-translations-l10n"):
        check(needed in depends, f"Depends names {needed}", fields["Depends"])

    payload = set()
    for line in run("dpkg-deb", "-c", deb).stdout.splitlines():
        path = line.split()[-1]
        if not line.startswith("d"):
            payload.add(path.removeprefix("./"))
    for path in expected_files(app_id):
        check(path in payload, f"payload holds {path}")
    check("usr/share/doc/tarvosel/copyright" in payload, "payload holds the copyright file")

    root = os.path.join(work, "root")
    run("dpkg-deb", "-x", deb, root, check=True)
    check_starts(os.path.join(root, "usr/bin/tarvosel"))


def main():
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "install":
        mode = check_install
    elif len(args) == 4 and args[0] == "deb":
        mode = check_deb
    else:
        sys.exit(__doc__)
    for tool in ("cmake", "desktop-file-validate", "appstreamcli", "cpack", "dpkg-deb",
                 "update-mime-database"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} not found")
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="tarvosel-package-") as work:
        mode(*args[1:], work)
    print(f"took {time.monotonic() - started:.1f} s")
    if failures:
        sys.exit(f"{len(failures)} check(s) failed")


if __name__ == "__main__":
    main()

# SPDX-License-Identifier: MIT
"""Quenvale.dll's two import libraries. MSVC's (Quenvale.lib): four short
import members for the tree's machine, each naming Quenvale.dll, one entry
point and its ordinal; and a host compiled for MSVC (clang-14) and linked
against it by lld-link-14 imports exactly those four from Quenvale.dll, by
name with the ordinals as hints. MinGW's (libQuenvale.dll.a): the four
__imp_ symbols that a MinGW host links to.
Usage: check_import_libraries.py win32|win64 libQuenvale.dll.a Quenvale.lib PROBE.c INCLUDE_DIR WORK"""
import pathlib
import shutil
import struct
import subprocess
import sys

import pefile

EXPORTS = {1: "plugin_cleanup", 2: "plugin_init", 3: "plugin_minmax", 4: "plugin_render"}
# Per architecture: the COFF machine, clang's target, and the C symbol prefix.
ARCHS = {
    "win32": (pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"], "i686-pc-windows-msvc", "_"),
    "win64": (pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"], "x86_64-pc-windows-msvc", ""),
}


def short_imports(path):
    """(machine, ordinal hint, imported name, DLL) of each short import member."""
    data = pathlib.Path(path).read_bytes()
    if data[:8] != b"!<arch>\n":
        raise SystemExit(f"{path}: not an archive")
    at = 8
    while at < len(data):
        size = int(data[at + 48:at + 58])
        body = data[at + 60:at + 60 + size]
        at += 60 + size + (size & 1)
        if struct.unpack("<HH", body[:4]) != (0, 0xFFFF):
            continue
        machine, hint, kind = struct.unpack("<H8xHH", body[6:20])
        symbol, dll = (part.decode() for part in body[20:].split(b"\0")[:2])
        # The name type: 1 imports the symbol as it is, 2 without its prefix,
        # 3 without its prefix and @N suffix.
        name_type = (kind >> 2) & 7
        name = symbol if name_type == 1 else symbol.lstrip("?@_")
        if name_type == 3:
            name = name.split("@")[0]
        yield machine, hint, name, dll


def problems(arch, mingw_library, msvc_library, probe, include, work):
    machine, target, prefix = ARCHS[arch]
    expected = {(machine, ordinal, name, "Quenvale.dll") for ordinal, name in EXPORTS.items()}
    members = set(short_imports(msvc_library))
    if members != expected:
        yield f"{msvc_library}: imports {sorted(members)}, expected {sorted(expected)}"

    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    subprocess.run(["clang-14", f"--target={target}", "-ffreestanding", "-I", include, "-c", probe,
                    "-o", work / "probe.obj"], check=True)
    subprocess.run(["lld-link-14", "/entry:probe", "/subsystem:console", "/nodefaultlib", f"/out:{work / 'probe.exe'}",
                    work / "probe.obj", msvc_library], check=True)
    imports = {(entry.dll.decode(), symbol.hint, symbol.name.decode())
               for entry in pefile.PE(work / "probe.exe").DIRECTORY_ENTRY_IMPORT for symbol in entry.imports}
    wanted = {("Quenvale.dll", ordinal, name) for ordinal, name in EXPORTS.items()}
    if imports != wanted:
        yield f"a host linked against {msvc_library} imports {sorted(imports)}, expected {sorted(wanted)}"

    listed = subprocess.run(["llvm-nm-14", "--defined-only", mingw_library], capture_output=True, text=True,
                            check=True).stdout.split()
    for name in EXPORTS.values():
        if f"__imp_{prefix}{name}" not in listed:
            yield f"{mingw_library}: no __imp_{prefix}{name}"


def main(arch, mingw_library, msvc_library, probe, include, work):
    found = list(problems(arch, mingw_library, msvc_library, probe, include, pathlib.Path(work)))
    for problem in found:
        print(problem, file=sys.stderr)
    if not found:
        print(f"{arch}: both import libraries give {', '.join(f'{n}@{o}' for o, n in EXPORTS.items())}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))

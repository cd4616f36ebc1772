# SPDX-License-Identifier: MIT
"""Reads Quenvale.dll's headers, export and import tables and version resource
and fails on anything a Windows host of that architecture could not rely on.
Usage: check_pe.py win32|win64 VERSION DESCRIPTION Quenvale.dll"""
import sys

import pefile

MACHINES = {"win32": "IMAGE_FILE_MACHINE_I386", "win64": "IMAGE_FILE_MACHINE_AMD64"}
MODULE_NAME = b"Quenvale.dll"
EXPORTS = {1: b"plugin_cleanup", 2: b"plugin_init", 3: b"plugin_minmax", 4: b"plugin_render"}
# Windows itself and the C runtime every Windows has; never a compiler's runtime.
SYSTEM_DLLS = {b"kernel32.dll", b"msvcrt.dll"}


def problems(pe, arch):
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE[MACHINES[arch]]:
        yield f"machine is {pe.FILE_HEADER.Machine:#x}, not {MACHINES[arch]}"
    if not pe.is_dll():
        yield "not a DLL"
    if pe.FILE_HEADER.TimeDateStamp != 0:
        yield f"header timestamp {pe.FILE_HEADER.TimeDateStamp} makes builds differ"

    if not hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        yield "no export directory"
        return
    exports = pe.DIRECTORY_ENTRY_EXPORT
    name = pe.get_string_at_rva(exports.struct.Name)
    if name != MODULE_NAME:
        yield f"export directory names the module {name!r}, not {MODULE_NAME!r}"
    if exports.struct.TimeDateStamp != 0:
        yield f"export timestamp {exports.struct.TimeDateStamp} makes builds differ"
    actual = {symbol.ordinal: symbol.name for symbol in exports.symbols}
    if actual != EXPORTS:
        yield f"exports {actual}, expected exactly {EXPORTS}"
    for symbol in exports.symbols:
        if symbol.forwarder is not None:
            yield f"{symbol.name!r} is forwarded to {symbol.forwarder!r}"

    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        if entry.dll.lower() not in SYSTEM_DLLS:
            yield f"imports {entry.dll.decode()}, which is not a system DLL"
    if hasattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT"):
        yield "has delay-loaded imports"


def version_problems(pe, version, description):
    """The version resource: the numbers and the strings that Windows shows."""
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        yield "no version resource"
        return
    numbers = [int(part) for part in version.split(".")] + [0]
    packed = ((numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3])
    fixed = pe.VS_FIXEDFILEINFO[0]
    for field in ("FileVersion", "ProductVersion"):
        found = (getattr(fixed, field + "MS"), getattr(fixed, field + "LS"))
        if found != packed:
            yield f"fixed {field} is {found[0]:#x},{found[1]:#x}, not {version}"
    expected = {
        b"FileVersion": version.encode(),
        b"ProductVersion": version.encode(),
        b"ProductName": b"Quenvale",
        b"FileDescription": description.encode(),
        b"LegalCopyright": b"The Quenvale authors, MIT licence",
        b"OriginalFilename": MODULE_NAME,
    }
    strings = {}
    for info in pe.FileInfo[0] if hasattr(pe, "FileInfo") else []:
        for table in getattr(info, "StringTable", []):
            strings.update(table.entries)
    for key, value in expected.items():
        if strings.get(key) != value:
            yield f"version string {key.decode()} is {strings.get(key)!r}, not {value!r}"


def main(arch, version, description, path):
    pe = pefile.PE(path)
    found = list(problems(pe, arch)) + list(version_problems(pe, version, description))
    for problem in found:
        print(f"{path}: {problem}", file=sys.stderr)
    if found:
        return 1
    imports = sorted(entry.dll.decode() for entry in pe.DIRECTORY_ENTRY_IMPORT)
    names = " ".join(f"{name.decode()}@{ordinal}" for ordinal, name in sorted(EXPORTS.items()))
    print(f"{MODULE_NAME.decode()} {version}: {MACHINES[arch]}, exports {names}; imports {', '.join(imports)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))

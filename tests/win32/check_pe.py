# SPDX-License-Identifier: MIT
"""Reads Quenvale.dll's headers, export and import tables and fails on anything
a 32-bit Windows host could not rely on. Usage: check_pe.py Quenvale.dll"""
import sys

import pefile

MODULE_NAME = b"Quenvale.dll"
EXPORTS = {1: b"plugin_cleanup", 2: b"plugin_init", 3: b"plugin_minmax", 4: b"plugin_render"}
# Windows itself and the C runtime every Windows has; never a compiler's runtime.
SYSTEM_DLLS = {b"kernel32.dll", b"msvcrt.dll"}


def problems(pe):
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
        yield f"machine is {pe.FILE_HEADER.Machine:#x}, not i386"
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


def main(path):
    pe = pefile.PE(path)
    found = list(problems(pe))
    for problem in found:
        print(f"{path}: {problem}", file=sys.stderr)
    if found:
        return 1
    imports = sorted(entry.dll.decode() for entry in pe.DIRECTORY_ENTRY_IMPORT)
    names = " ".join(f"{name.decode()}@{ordinal}" for ordinal, name in sorted(EXPORTS.items()))
    print(f"{MODULE_NAME.decode()}: i386, exports {names}; imports {', '.join(imports)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

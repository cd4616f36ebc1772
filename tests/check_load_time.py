#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What a shared object runs when it is loaded, and nothing more.

--dispatch: the initialisers are the toolchain's frame_dummy and the GCC
  runtime's CPU probe (__cpu_indicator_init), and every IFUNC slot is filled
  by a resolver of the render's own clones.
--none: frame_dummy only, and no IFUNC slot.
Usage: check_load_time.py --dispatch|--none LIBRARY
"""
import subprocess
import sys

TOOLCHAIN = {"frame_dummy"}
CPU_PROBE = {"__cpu_indicator_init"}
CORE_PREFIX = "_ZN8quenvale4core"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def symbols(library):
    """Address -> names of the defined functions (local ones included)."""
    named = {}
    for line in run("nm", "--defined-only", library).splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTiW":
            named.setdefault(int(fields[0], 16), []).append(fields[2])
    return named


def sections(library, wanted):
    found = {}
    for line in run("readelf", "-SW", library).splitlines():
        fields = line.replace("[ ", "[").split()
        if len(fields) > 5 and fields[1] in wanted:
            found[fields[1]] = (int(fields[3], 16), int(fields[5], 16))
    return found


def relocations(library, kind):
    for line in run("readelf", "-rW", library).splitlines():
        fields = line.split()
        if len(fields) >= 4 and fields[2] == kind:
            yield int(fields[0], 16), int(fields[-1], 16)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("--dispatch", "--none"):
        print(__doc__, file=sys.stderr)
        return 2
    dispatch, library = sys.argv[1] == "--dispatch", sys.argv[2]
    named = symbols(library)
    faults = []

    arrays = sections(library, {".init_array", ".preinit_array"})
    initialisers = set()
    for offset, addend in relocations(library, "R_X86_64_RELATIVE"):
        if any(start <= offset < start + size for start, size in arrays.values()):
            initialisers.update(named.get(addend, [hex(addend)]))
    allowed = TOOLCHAIN | (CPU_PROBE if dispatch else set())
    if not initialisers <= allowed:
        faults.append(f"runs at load: {sorted(initialisers - allowed)} (allowed: {sorted(allowed)})")
    if dispatch and not CPU_PROBE <= initialisers:
        faults.append("no CPU probe at load, although the render is dispatched")

    resolvers = [named.get(addend, [hex(addend)]) for _, addend in relocations(library, "R_X86_64_IRELATIVE")]
    if not dispatch and resolvers:
        faults.append(f"IFUNC slots in a build without dispatch: {resolvers}")
    for names in resolvers:
        if not any(n.startswith(CORE_PREFIX) and n.endswith(".resolver") for n in names):
            faults.append(f"an IFUNC slot filled by something other than the render's resolvers: {names}")
    if dispatch and not resolvers:
        faults.append("no IFUNC slot, although the render is dispatched")

    if faults:
        print(f"{library}:", *faults, sep="\n  ", file=sys.stderr)
        return 1
    print(f"{library}: at load runs {sorted(initialisers)} and {len(resolvers)} resolver(s) of the render")
    return 0


if __name__ == "__main__":
    sys.exit(main())

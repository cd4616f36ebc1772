#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""No function of the render in an ELF binary calls a function outside it.

The render's functions are the four entry points and everything in the
core's namespace. A call or jump to a PLT slot or through a GOT entry is a call
out of the binary, except a slot that the loader fills from one of the
binary's own IFUNC resolvers (an IRELATIVE relocation): those are the CPU
clones of the render itself.
Usage: check_render_calls.py BINARY
"""
import re
import subprocess
import sys

ENTRY_POINTS = {"plugin_init", "plugin_minmax", "plugin_cleanup", "plugin_render"}
# Everything in namespace quenvale::core, as the compiler names it.
CORE_PREFIX = "_ZN8quenvale4core"

FUNCTION = re.compile(r"^([0-9a-f]+) <(.+)>:$")
# call/jmp with a symbolic target: "call 1030 <memcpy@plt>",
# "call *0x2fe2(%rip)  # 4000 <memcpy@GLIBC_2.14>".
BRANCH = re.compile(r"^\s*([0-9a-f]+):\s+(?:bnd\s+)?(call|jmp)\w*\s+(.*)$")
TARGET = re.compile(r"<([^<>]+)>\s*$")
OWN_IFUNC_SLOT = re.compile(r"^\*ABS\*\+0x([0-9a-f]+)@plt$")


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def is_render(name):
    return name in ENTRY_POINTS or name.startswith(CORE_PREFIX)


def own_resolvers(binary):
    """Addends of the IRELATIVE relocations: addresses of the binary's own resolvers."""
    addends = set()
    for line in run("readelf", "-rW", binary).splitlines():
        fields = line.split()
        if len(fields) >= 4 and fields[2].endswith("_IRELATIVE"):
            addends.add(int(fields[-1], 16))
    return addends


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = sys.argv[1]
    resolvers = own_resolvers(binary)
    current = None
    render_functions = 0
    faults = []
    for line in run("objdump", "-d", "--no-show-raw-insn", "-w", binary).splitlines():
        heading = FUNCTION.match(line)
        if heading:
            current = heading.group(2) if is_render(heading.group(2)) else None
            render_functions += current is not None
            continue
        if current is None:
            continue
        branch = BRANCH.match(line)
        if not branch:
            continue
        target = TARGET.search(branch.group(3))
        if not target or "@" not in target.group(1):
            continue
        own = OWN_IFUNC_SLOT.match(target.group(1))
        if own and int(own.group(1), 16) in resolvers:
            continue
        faults.append(f"  {current}\n    {branch.group(1)}: {branch.group(2)} <{target.group(1)}>")
    if render_functions == 0:
        print(f"{binary}: no function of the render found (stripped?)", file=sys.stderr)
        return 1
    if faults:
        print(f"{binary}: the render calls out of the binary:", file=sys.stderr)
        readable = subprocess.run(["c++filt"], input="\n".join(faults), capture_output=True, text=True).stdout
        print(readable, file=sys.stderr)
        return 1
    print(f"{binary}: {render_functions} render functions, no call out of the binary")
    return 0


if __name__ == "__main__":
    sys.exit(main())

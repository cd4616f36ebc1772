#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Every build tree is a preset, and works from an empty folder.

Each configure preset is configured into a folder of its own under WORK (none
is built), and CMake's file API lists the targets it defines. Each build
preset's targets, and each target that a script under scripts/ builds with
`cmake --build --preset NAME --target ...`, or hands to a script that builds
`--target "$@"` (scripts/build-web-trees.sh), must be defined by that preset's
tree. Scripts name their trees by preset only: no `cmake -S`, `-B` or `-D`.
Usage: check_presets.py SOURCE WORK
"""
import concurrent.futures
import json
import pathlib
import re
import shutil
import subprocess
import sys

source, work = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
presets = json.loads((source / "CMakePresets.json").read_text())
configure_presets = [p["name"] for p in presets["configurePresets"] if not p.get("hidden")]
failures = []


def defined_targets(name):
    """The targets that preset NAME's tree defines, configured into WORK/NAME."""
    tree = work / name
    query = tree / ".cmake" / "api" / "v1" / "query" / "codemodel-v2"
    query.parent.mkdir(parents=True)
    query.touch()
    configured = subprocess.run(["cmake", "-S", source, "--preset", name, "-B", tree],
                                capture_output=True, text=True, check=False)
    if configured.returncode != 0:
        return None, configured.stdout + configured.stderr
    reply = tree / ".cmake" / "api" / "v1" / "reply"
    index = json.loads(next(reply.glob("index-*.json")).read_text())
    codemodel = json.loads((reply / index["reply"]["codemodel-v2"]["jsonFile"]).read_text())
    return {target["name"] for target in codemodel["configurations"][0]["targets"]}, ""


# The presets each script builds, with the targets it asks for. A script that
# takes its native tree from QUENVALE_NATIVE_PRESET builds its default and
# whatever the test command sets it to.
test_command = (source / "scripts" / "test.sh").read_text()
native_presets = set(re.findall(r"^export QUENVALE_NATIVE_PRESET=([\w-]+)$", test_command, re.M))
wanted = {name: set() for name in configure_presets}
# Scripts that build the targets they are given, and the command lines of the
# scripts that call them, read as those builds.
scripts = {script: script.read_text().replace("\\\n", " ") for script in sorted((source / "scripts").glob("*.sh"))}
# Each recipe's lines: its native tree's default, then its builds.
recipes = {script.name: re.findall(r"^preset=\$\{QUENVALE_NATIVE_PRESET:-[\w-]+\}$", text, re.M)
           + re.findall(r"^.*\bcmake --build --preset \S+ .*--target \"\$@\".*$", text, re.M)
           for script, text in scripts.items() if '--target "$@"' in text}
for script, text in scripts.items():
    for recipe, builds in recipes.items():
        text = re.sub(rf"^(?!\s*#).*\bscripts/{re.escape(recipe)}((?:\s+[\w.-]+)+)\s*(?:>.*)?$",
                      lambda m: "\n".join(build.replace('"$@"', m.group(1)) for build in builds), text, flags=re.M)
    scripts[script] = text
for script, text in scripts.items():
    text = "\n".join(line for line in text.splitlines() if '--target "$@"' not in line)
    default = re.search(r"preset=\$\{QUENVALE_NATIVE_PRESET:-([\w-]+)\}", text)
    # Target names made from an array, as in "${targets[@]/#/quenvale_bench_}".
    arrays = {name: words.split() for name, words in re.findall(r"^(\w+)=\(([^)]*)\)$", text, re.M)}
    text = re.sub(r'"\$\{(\w+)\[@\]/#/([\w.-]*)\}"',
                  lambda m: " ".join(m.group(2) + word for word in arrays.get(m.group(1), ["${" + m.group(1) + "}"])),
                  text)
    for line in text.splitlines():
        if re.search(r"\bcmake\b", line) and re.search(r"(^|\s)(-S|-B|-D\w*)(\s|=|$)", line):
            failures.append(f"{script.name}: configures a tree by hand: {line.strip()}")
        build = re.search(r"\bcmake --build --preset (\S+)(.*)", line)
        if not build:
            continue
        name = build.group(1).strip('"')
        names = {name}
        if name == "$preset" and default:
            names = {default.group(1)} | native_presets
        targets = re.search(r"--target((?:\s+[\w.-]+)+)\s*(?:>|$)", build.group(2))
        if "--target" in build.group(2) and not targets:
            failures.append(f"{script.name}: targets this check cannot read: {line.strip()}")
        for name in names:
            if name not in wanted:
                failures.append(f"{script.name}: no configure preset named {name}")
                continue
            wanted[name] |= set(targets.group(1).split()) if targets else set()
for build_preset in presets["buildPresets"]:
    wanted[build_preset["configurePreset"]] |= set(build_preset.get("targets", []))

shutil.rmtree(work, ignore_errors=True)
with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
    results = dict(zip(configure_presets, pool.map(defined_targets, configure_presets)))
for name in configure_presets:
    defined, log = results[name]
    if defined is None:
        failures.append(f"preset {name} does not configure in an empty folder:\n{log}")
        continue
    for target in sorted(wanted[name] - defined):
        failures.append(f"preset {name} defines no target {target}")
    print(f"{name}: configured, {len(wanted[name])} targets that its users build are defined")

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)

# SPDX-License-Identifier: MIT
"""The package as users get it: cmake --install where Debian's python3 finds
it, the stubs in step with the module, docstrings on every name."""

import ast
import inspect
import os
import pathlib
import subprocess
import textwrap
import sys

import quenvale
from conftest import BUILD

PACKAGE = pathlib.Path(quenvale.__file__).parent


def test_install_puts_the_package_where_debians_python_finds_it(tmp_path):
    prefix = subprocess.run(["cmake", "-L", "-N", str(BUILD)], capture_output=True, text=True, check=True).stdout
    prefix = next(line.split("=", 1)[1] for line in prefix.splitlines() if line.startswith("CMAKE_INSTALL_PREFIX:"))
    subprocess.run(["cmake", "--install", str(BUILD), "--component", "python"],
                   env=dict(os.environ, DESTDIR=str(tmp_path)), check=True, capture_output=True)
    [installed] = [p.parent for p in tmp_path.rglob("quenvale/__init__.py")]
    site = "/" + str(installed.parent.relative_to(tmp_path))
    found = subprocess.run(["/usr/bin/python3", "-c", "import sys; print('\\n'.join(sys.path))"],
                           capture_output=True, text=True, check=True, env={}).stdout.split()
    assert site.startswith(prefix) and site in found, (site, found)
    assert sorted(p.name for p in installed.iterdir()) == sorted(p.name for p in PACKAGE.iterdir()
                                                                 if p.name != "__pycache__")
    assert sorted(p.name for p in installed.parent.iterdir()) == ["quenvale", f"quenvale-{quenvale.__version__}.dist-info"]
    # Nothing of the build tree needed: the core is linked in.
    run = subprocess.run(
        ["/usr/bin/python3", "-c", "import numpy, quenvale; print(quenvale.Effect().process(numpy.ones((8, 2), 'int16'))[0])"],
        capture_output=True, text=True, env={"PYTHONPATH": str(installed.parent)}, cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == str(quenvale.Effect().process(__import__("numpy").ones((8, 2), "int16"))[0])


def test_stubs_name_everything_the_module_has():
    stub = ast.parse((PACKAGE / "__init__.pyi").read_text())
    core_stub = ast.parse((PACKAGE / "_core.pyi").read_text())

    def names(tree):
        found = set()
        for node in tree.body:
            if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
                found.add(node.name)
            elif isinstance(node, ast.ImportFrom):
                found.update(alias.asname or alias.name for alias in node.names)
            elif isinstance(node, ast.AnnAssign):
                found.add(node.target.id)
        return found

    assert set(quenvale.__all__) <= names(stub)
    effect_stub = next(n for n in core_stub.body if isinstance(n, ast.ClassDef) and n.name == "Effect")
    stubbed = {n.name if isinstance(n, ast.FunctionDef) else n.target.id for n in effect_stub.body
               if isinstance(n, (ast.FunctionDef, ast.AnnAssign))}
    public = {name for name in dir(quenvale.Effect) if not name.startswith("_")}
    assert public <= stubbed, public - stubbed
    for name in quenvale.__all__:
        assert inspect.getdoc(getattr(quenvale, name)), name
    for name in public:
        assert inspect.getdoc(getattr(quenvale.Effect, name)), name


def test_built_for_debians_python_whatever_comes_first_on_path():
    assert PACKAGE == BUILD / "python" / "quenvale"
    cache = (BUILD / "CMakeCache.txt").read_text()
    assert "Python3_EXECUTABLE:FILEPATH=/usr/bin/python3" in cache
    import sysconfig

    assert PACKAGE.joinpath("_core" + sysconfig.get_config_var("EXT_SUFFIX")).exists()
    assert sys.executable == "/usr/bin/python3"


def test_the_folder_for_each_prefix_is_on_debians_path(tmp_path):
    from conftest import REPOSITORY

    found = subprocess.run(["/usr/bin/python3", "-c", "import sys; print('\\n'.join(sys.path))"],
                           capture_output=True, text=True, check=True, env={}).stdout.split()
    for prefix in ("/usr", "/usr/local"):
        tree = tmp_path / prefix.strip("/").replace("/", "-")
        subprocess.run(["cmake", "-S", str(REPOSITORY), "-B", str(tree), f"-DCMAKE_INSTALL_PREFIX={prefix}",
                        "-DQUENVALE_BUILD_PYTHON=ON"], check=True, capture_output=True)
        cache = (tree / "CMakeCache.txt").read_text()
        folder = next(line.split("=", 1)[1] for line in cache.splitlines()
                      if line.startswith("QUENVALE_PYTHON_INSTALL_DIR:"))
        assert f"{prefix}/{folder}" in found, (prefix, folder)


def test_results_keep_their_dtype_for_mypy_strict(tmp_path):
    # What a typed caller writes: each result as its input's dtype, with no cast.
    user = tmp_path / "user.py"
    user.write_text(textwrap.dedent(
        """
        import pathlib

        import numpy as np
        import numpy.typing as npt
        import quenvale

        effect = quenvale.Effect()
        single: npt.NDArray[np.float32] = effect.process(np.zeros((8, 2), np.float32))
        whole: npt.NDArray[np.int16] = effect.process(np.zeros((2, 8), np.int16), out=np.zeros((2, 8), np.int16))
        batch: npt.NDArray[np.float64] = quenvale.process_batch(np.zeros((3, 2, 8), np.float64))
        summary: quenvale.CorpusSummary = quenvale.process_corpus([b"a.wav", pathlib.Path("b.wav")], "out")
        """))
    run = subprocess.run(["/usr/bin/python3", "-m", "mypy", "--strict", "--cache-dir", str(BUILD / "mypy-cache"),
                          str(user)], capture_output=True, text=True, env=dict(os.environ, MYPYPATH=str(BUILD / "python")),
                         timeout=600)
    assert run.returncode == 0, run.stdout + run.stderr


def seen_by_pip(python, site, env):
    """importlib.metadata's version and requirements, and pip's list, from `python`."""
    code = "import importlib.metadata as m; print(m.version('quenvale'), m.requires('quenvale'))"
    metadata = subprocess.run([python, "-c", code], capture_output=True, text=True, check=True, env=env).stdout
    listed = subprocess.run([python, "-m", "pip", "list", "--path", str(site)], capture_output=True, text=True,
                            check=True, env=env).stdout
    return metadata.strip(), [line.split() for line in listed.splitlines() if line.startswith("quenvale ")]


def uninstall(python, site, env):
    run = subprocess.run([python, "-m", "pip", "uninstall", "-y", "--break-system-packages", "quenvale"],
                         capture_output=True, text=True, env=env)
    assert run.returncode == 0, run.stderr
    assert not [p for p in site.rglob("*") if "quenvale" in p.name], list(site.rglob("*"))


def test_the_documented_install_is_a_package_pip_sees_and_removes(tmp_path):
    # As the README installs it, into a prefix of the test's own.
    subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(tmp_path), "--component", "python"],
                   check=True, capture_output=True)
    [site] = [p.parent.parent for p in tmp_path.rglob("quenvale/__init__.py")]
    [dist_info] = site.glob("quenvale-*.dist-info")
    assert sorted(p.name for p in dist_info.iterdir()) == ["INSTALLER", "METADATA", "RECORD"]
    metadata = (dist_info / "METADATA").read_text()
    assert "Name: quenvale\n" in metadata and f"Version: {quenvale.__version__}\n" in metadata
    env = {"PYTHONPATH": str(site), "HOME": str(tmp_path)}
    assert seen_by_pip("/usr/bin/python3", site, env) == (f"{quenvale.__version__} ['numpy']",
                                                          [["quenvale", quenvale.__version__]])
    uninstall("/usr/bin/python3", site, env)


def test_a_virtual_environment_gets_the_package_in_its_site_packages(tmp_path):
    from conftest import REPOSITORY

    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", "--without-pip", str(venv)], check=True)
    python = str(venv / "bin" / "python")
    tree = tmp_path / "tree"
    # Unoptimised and for one target: only where the package goes is checked here.
    subprocess.run(["cmake", "-S", str(REPOSITORY), "-B", str(tree), "-DCMAKE_BUILD_TYPE=Debug",
                    "-DQUENVALE_CPU_DISPATCH=OFF", "-DQUENVALE_BUILD_PYTHON=ON", f"-DPython3_EXECUTABLE={python}"],
                   check=True, capture_output=True)
    subprocess.run(["cmake", "--build", str(tree), "--target", "quenvale_python", "--parallel", "2"], check=True,
                   capture_output=True)
    subprocess.run(["cmake", "--install", str(tree), "--prefix", str(venv), "--component", "python"], check=True,
                   capture_output=True)
    env = {"HOME": str(tmp_path)}
    where = subprocess.run([python, "-c", "import quenvale, sysconfig; print(quenvale.__file__, sysconfig.get_path('platlib'))"],
                           capture_output=True, text=True, check=True, env=env).stdout.split()
    site = pathlib.Path(where[1])
    assert pathlib.Path(where[0]).parent == site / "quenvale"
    # pip from Debian's site-packages, run by the environment's interpreter.
    assert seen_by_pip(python, site, env) == (f"{quenvale.__version__} ['numpy']", [["quenvale", quenvale.__version__]])
    uninstall(python, site, env)

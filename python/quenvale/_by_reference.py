# SPDX-License-Identifier: MIT
"""The extension's functions as pickle can store them: by their name.

pybind11 gives each function a capsule as its `__self__`, which pickle then
tries, and fails, to store; so client.submit, dask.delayed and a spawn Pool
could not send them. Each is given here a Python function that calls it,
found under the same public name, which pickle stores by reference.
"""

import functools


def by_reference(native, owner, qualname):
    """A function calling `native` with `native`'s name and text, that pickle
    finds as `quenvale.<qualname>`; `owner` is the class it is put in, if any."""

    @functools.wraps(native)
    def call(*args, **kwargs):
        return native(*args, **kwargs)

    call.__module__ = "quenvale"
    call.__qualname__ = qualname
    return call


def methods_by_reference(cls, names):
    """Puts a by_reference function in `cls` for each of `names`; a static
    method stays one."""
    for name in names:
        raw = cls.__dict__[name]
        if isinstance(raw, staticmethod):
            setattr(cls, name, staticmethod(by_reference(raw.__func__, cls, f"{cls.__name__}.{name}")))
        else:
            setattr(cls, name, by_reference(getattr(cls, name), cls, f"{cls.__name__}.{name}"))

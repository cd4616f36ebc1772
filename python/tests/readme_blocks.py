# SPDX-License-Identifier: MIT
"""The Python blocks of the README's section "In Python", in order."""

import re

from conftest import REPOSITORY


def python_blocks():
    text = (REPOSITORY / "README.md").read_text()
    section = text.split("\n## In Python\n", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"^```python\n(.*?)^```$", section, flags=re.S | re.M)

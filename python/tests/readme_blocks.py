# SPDX-License-Identifier: MIT
"""The Python blocks of the README's section "In Python", in order."""

import re

from conftest import REPOSITORY


def section():
    text = (REPOSITORY / "README.md").read_text()
    return text.split("\n## In Python\n", 1)[1].split("\n## ", 1)[0]


def python_blocks():
    return re.findall(r"^```python\n(.*?)^```$", section(), flags=re.S | re.M)


def sh_lines():
    """The commands of the section's sh blocks, one a line, comments and trailing blanks dropped."""
    blocks = re.findall(r"^```sh\n(.*?)^```$", section(), flags=re.S | re.M)
    return [line.split(" #", 1)[0].strip() for block in blocks for line in block.splitlines() if line.strip()]

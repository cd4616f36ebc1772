# SPDX-License-Identifier: MIT
"""Writes the RECORD of an installed package: every file of the package
folders and the .dist-info beside them, with its SHA-256 and size, as pip
reads it to list and uninstall the package.

    write_record.py SITE PACKAGE DIST_INFO
"""

import base64
import csv
import hashlib
import pathlib
import sys


def main():
    site, package, dist_info = (pathlib.Path(argument) for argument in sys.argv[1:])
    site = site.resolve()
    record = site / dist_info / "RECORD"
    rows = []
    for folder in (package, dist_info):
        for path in sorted((site / folder).rglob("*")):
            if not path.is_file() or path == record or "__pycache__" in path.parts:
                continue
            data = path.read_bytes()
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            rows.append((path.relative_to(site).as_posix(), f"sha256={digest}", str(len(data))))
    rows.append((record.relative_to(site).as_posix(), "", ""))
    with open(record, "w", newline="") as file:
        csv.writer(file, lineterminator="\n").writerows(rows)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds data/OUIList.txt, the vendor table, from the IEEE MA-L registry.

The registry comes from Debian's ieee-data package (/usr/share/ieee-data/oui.txt).
Each output line is six upper-case hex digits, a tab, the organisation name cut
to 11 characters with every space written as "_", and a line end; the lines are
sorted by prefix, one per prefix (the registry's first name when it lists a
prefix more than once). Names are reduced to ASCII, since the table holds
single-byte texts.

Usage: tools/make_oui_list.py [REGISTRY] [OUTPUT]
"""
import re
import sys
import unicodedata

DEFAULT_REGISTRY = "/usr/share/ieee-data/oui.txt"
DEFAULT_OUTPUT = "data/OUIList.txt"
NAME_LENGTH = 11
FALLBACK_NAME = "Unknown"  # a name with nothing left in ASCII

# "002272     (base 16)\t\tAmerican Micro-Fuel Device Corp."
LINE = re.compile(r"^([0-9A-Fa-f]{6})\s+\(base 16\)\s*(.*)$")


def ascii_name(name):
    decomposed = unicodedata.normalize("NFKD", name)
    return "".join(c for c in decomposed if " " <= c <= "~" or c.isspace())


def table_name(name):
    words = ascii_name(name).split()
    cut = "_".join(words)[:NAME_LENGTH].strip("_")
    return cut or FALLBACK_NAME


def read_registry(path):
    entries = {}
    with open(path, encoding="utf-8", errors="replace") as registry:
        for line in registry:
            match = LINE.match(line.rstrip("\r\n"))
            if match:
                prefix = match.group(1).upper()
                entries.setdefault(prefix, table_name(match.group(2)))
    return entries


def main(argv):
    registry = argv[1] if len(argv) > 1 else DEFAULT_REGISTRY
    output = argv[2] if len(argv) > 2 else DEFAULT_OUTPUT
    entries = read_registry(registry)
    if not entries:
        sys.exit(f"no MA-L entries found in {registry}")
    with open(output, "w", encoding="ascii", newline="\n") as table:
        for prefix in sorted(entries):
            table.write(f"{prefix}\t{entries[prefix]}\n")
    print(f"{output}: {len(entries)} entries")


if __name__ == "__main__":
    main(sys.argv)

"""Checks the one-way order of the folders of src/.

Usage: check_folder_order.py SRC_DIR FOLDER...   (the folders bottom first)

Every #include "folder/..." of a file that is not a test must name its own folder or one
below it, and only platform/ may include the operating system's headers. Prints each
include that breaks the order and fails when there is one.
"""
import pathlib
import re
import sys

# Headers that speak to the operating system; a second platform replaces what uses them.
SYSTEM_HEADER = re.compile(
    r"^(unistd|fcntl|termios|poll|signal|csignal|dirent|time|ctime|chrono|windows|io|conio)"
    r"\.h$|^(csignal|ctime|chrono)$|^sys/")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
PLATFORM = "platform"


def is_test(path):
    return path.stem.endswith("_test") or path.stem.endswith("_test_support")


def breaches(src, folders):
    rank = {name: i for i, name in enumerate(folders)}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".cc", ".h") or is_test(path):
            continue
        own = path.relative_to(src).parts[0]
        if own not in rank:
            yield f"{path}: folder {own} is not in the order"
            continue
        for number, line in enumerate(path.read_text(encoding="latin-1").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            kind, name = match.groups()
            where = f"{path.relative_to(src)}:{number}"
            if kind == "<":
                if own != PLATFORM and SYSTEM_HEADER.search(name):
                    yield f"{where}: <{name}> belongs in {PLATFORM}/"
                continue
            target = name.split("/")[0]
            if target in rank and rank[target] > rank[own]:
                yield f"{where}: {own}/ includes {name}, a folder above it"


def main():
    src = pathlib.Path(sys.argv[1])
    found = list(breaches(src, sys.argv[2:]))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Builds the help menu and the help folder from tools/help_words.txt.

Writes DATA/CMDHLP.MNU and, in HELP/, the general help HELP.DAT, the
command lists HLPC.DAT and HLPG.DAT and one WORD.HLP per word; help files
the source no longer names are removed. With --check nothing is written:
the tree is compared with what would be written, and the differences are
listed (exit status 1 when there are any).

Usage: make_help.py [--check] [SOURCE [HOME]]
Defaults: tools/help_words.txt and data/ beside this script.
Exits with status 2 and a message on stderr when the source is malformed.
"""

import pathlib
import sys

LIST_CHARS = 77      # command-list line: word in 1-4, description in 5-77
HELP_CHARS = 75      # text lines of the source (shown with a margin)
MENU_CHARS = 77      # menu line shown
PAGE_ENTRIES = 40    # entries of one list page before it is continued
HLP_LINES = 19       # a word's help file fits one page of HLPX
DIGITS = "123456789"


class Family:
    def __init__(self, title, listfile):
        self.title = title
        self.listfile = listfile
        self.text = []
        self.words = []      # [word, description, extra lines]


def parse(text):
    """Returns (menu lines, general lines, {list file: title}, families)."""
    menu, general, lists, families = [], [], {}, []
    block = None             # "menu" or "general" while inside one
    listfile = None
    family = None
    for lineno, raw in enumerate(text.splitlines(), 1):
        line = raw.rstrip()
        where = f"line {lineno}"
        if not line.isascii() or any(ord(c) < 32 for c in line):
            raise ValueError(f"{where}: a non-printable character")
        if block:
            if line == "@end":
                block = None
                continue
            target = menu if block == "menu" else general
            width = MENU_CHARS if block == "menu" else HELP_CHARS
            if len(line) > width:
                raise ValueError(f"{where}: longer than {width} characters")
            target.append(line)
            continue
        if not line or line == "#" or line.startswith("# "):
            continue
        if line in ("@menu", "@general"):
            block = line[1:]
        elif line.startswith("@list "):
            parts = line.split(" ", 2)
            if len(parts) < 3 or parts[1] not in ("HLPC.DAT", "HLPG.DAT"):
                raise ValueError(f"{where}: @list HLPC.DAT|HLPG.DAT TITLE")
            listfile = parts[1]
            lists[listfile] = parts[2]
        elif line.startswith("@family "):
            if listfile is None:
                raise ValueError(f"{where}: a family before any @list")
            family = Family(line[len("@family "):].strip(), listfile)
            families.append(family)
        elif line.startswith("|"):
            if family is None or family.words:
                raise ValueError(f"{where}: family text belongs before the words")
            body = line[1:].strip()
            if len(body) > HELP_CHARS - 2:
                raise ValueError(f"{where}: family text longer than {HELP_CHARS - 2}")
            family.text.append(body)
        elif line.startswith(">"):
            if family is None or not family.words:
                raise ValueError(f"{where}: an extra line without its word")
            body = line[1:].strip()
            if len(body) > HELP_CHARS - 2:
                raise ValueError(f"{where}: extra line longer than {HELP_CHARS - 2}")
            family.words[-1][2].append(body)
        else:
            if family is None or "|" not in line:
                raise ValueError(f"{where}: expected 'WORD | description'")
            word, desc = (p.strip() for p in line.split("|", 1))
            if not 1 <= len(word) <= 4 or any(c in word for c in " /\\:%") or ".." in word:
                raise ValueError(f"{where}: the word must be 1 to 4 characters")
            if not desc or len(desc) > LIST_CHARS - 5:
                raise ValueError(f"{where}: the description must be 1 to {LIST_CHARS - 5} characters")
            family.words.append([word, desc, []])
    if block:
        raise ValueError(f"@{block} without @end")
    if not menu or not general or not families:
        raise ValueError("the menu, the general help and the families are all needed")
    return menu, general, lists, families


def file_words(word):
    """The words that get a help file: one per digit for a single "#"."""
    if word.count("#") == 1:
        return [word.replace("#", d) for d in DIGITS]
    return [word]


PLAIN = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.$&!#")


def file_name(word):
    """The word's help file name, as the program builds it: its signs and
    marks spelled "%" and two hex digits ("FH+1" is "FH%2B1")."""
    return "".join(c if c in PLAIN else f"%{ord(c):02X}" for c in word)


def list_line(word, desc):
    return f"{word:<4} {desc}"[:LIST_CHARS]


def build(menu, general, lists, families):
    """Returns {relative path: text} of every generated file."""
    out = {"DATA/CMDHLP.MNU": "\n".join(menu) + "\n"}
    out["HELP/HELP.DAT"] = "\n".join(general + ["%"]) + "\n"
    seen = {}
    for listfile, title in lists.items():
        lines = [title, ""]
        first = True
        for fam in (f for f in families if f.listfile == listfile):
            for start in range(0, len(fam.words), PAGE_ENTRIES):
                heading = fam.title if start == 0 else fam.title + " (CONTINUED)"
                if first:
                    lines.append(" ... " + heading)
                    first = False
                else:
                    lines.append("**- " + heading)
                lines.append("")
                for word, desc, _ in fam.words[start:start + PAGE_ENTRIES]:
                    lines.append(list_line(word, desc))
        lines.append("%%%%")
        out[f"HELP/{listfile}"] = "\n".join(lines) + "\n"
    for fam in families:
        kind = "COMMAND WORD" if fam.listfile == "HLPC.DAT" else "PARAMETER CODE"
        for word, desc, extra in fam.words:
            for w in file_words(word):
                key = w.upper()
                if key in seen:
                    raise ValueError(f"{w}: given twice ({seen[key]} and {fam.title})")
                seen[key] = fam.title
                d = desc.replace("#", w[word.index("#")]) if w != word else desc
                body = [list_line(w, d), "", f"  {w}  --  {kind}, {fam.title}", ""]
                body += ["  " + t for t in fam.text]
                if extra:
                    body += [""] + ["  " + t for t in extra]
                if len(body) > HLP_LINES:
                    raise ValueError(f"{w}: the help file has more than {HLP_LINES} lines")
                out[f"HELP/{file_name(w)}.HLP"] = "\n".join(body + ["%%%%"]) + "\n"
    return out


def generated_here(home):
    """The files of the tree that the generator owns."""
    found = set()
    help_dir = home / "HELP"
    if help_dir.is_dir():
        for p in help_dir.iterdir():
            # Menu help texts (a "_" in the name, which no word has) are
            # written by hand.
            if "_" in p.stem:
                continue
            if p.is_file() and p.suffix.upper() in (".HLP", ".DAT"):
                found.add(f"HELP/{p.name}")
    if (home / "DATA" / "CMDHLP.MNU").is_file():
        found.add("DATA/CMDHLP.MNU")
    return found


def main(argv):
    check = "--check" in argv
    args = [a for a in argv[1:] if a != "--check"]
    here = pathlib.Path(__file__).resolve().parent
    source = pathlib.Path(args[0]) if args else here / "help_words.txt"
    home = pathlib.Path(args[1]) if len(args) > 1 else here.parent / "data"
    try:
        files = build(*parse(source.read_text(encoding="ascii")))
    except (OSError, UnicodeDecodeError, ValueError) as err:
        print(f"make_help: {source}: {err}", file=sys.stderr)
        return 2
    present = generated_here(home)
    if check:
        faults = [f"missing or different: {rel}" for rel, text in sorted(files.items())
                  if not (home / rel).is_file()
                  or (home / rel).read_bytes() != text.encode("ascii")]
        faults += [f"not made from the source: {rel}" for rel in sorted(present - set(files))]
        for f in faults:
            print(f"make_help: {f}", file=sys.stderr)
        if faults:
            print("make_help: run tools/make_help.py to bring the help files up to date",
                  file=sys.stderr)
        return 1 if faults else 0
    for rel in sorted(present - set(files)):
        (home / rel).unlink()
    for rel, text in files.items():
        path = home / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(text.encode("ascii"))
    words = sum(1 for rel in files if rel.endswith(".HLP"))
    print(f"make_help: {words} word help files, the lists and the menu -> {home}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

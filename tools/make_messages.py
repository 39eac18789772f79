#!/usr/bin/env python3
"""Builds DATA/MESSAGES.FTN from the readable source tools/messages.txt.

The message file is a sequence of 77-byte records with no line ends:
record n (bytes 77*(n-1) .. 77*n-1) holds message n, blank-padded; numbers
that the source does not list stay blank, up to the highest number listed.

Usage: make_messages.py [SOURCE [OUTPUT]]
Defaults: tools/messages.txt and data/DATA/MESSAGES.FTN beside this script.
Exits with status 1 and a message on stderr when the source is malformed.
"""

import pathlib
import re
import sys

RECORD = 77          # bytes of one message record
LINE = 78            # width of the shown message line (text, blanks, insert)
MAX_NUMBER = 998     # 999 is never a message: asking for it closes the file

_MSG = re.compile(r"^(\d+) (.*)$")
_INSERT = re.compile(r"\(insert (\d+)\)")


def parse(text):
    """Returns {number: text} from the source; raises ValueError on faults."""
    messages = {}
    insert = None          # widest insert named by the comment block above
    for lineno, raw in enumerate(text.splitlines(), 1):
        line = raw.rstrip("\r\n")
        if not line.strip():
            insert = None
            continue
        if line.startswith("#"):
            m = _INSERT.search(line)
            if m:
                insert = int(m.group(1))
            continue
        m = _MSG.match(line)
        if not m:
            raise ValueError(f"line {lineno}: expected 'NNN text' or a comment")
        number = int(m.group(1))
        body = m.group(2).rstrip()
        if not 1 <= number <= MAX_NUMBER:
            raise ValueError(f"line {lineno}: message number {number} out of 1..{MAX_NUMBER}")
        if number in messages:
            raise ValueError(f"line {lineno}: message {number} given twice")
        if not body.isascii() or any(ord(c) < 32 for c in body):
            raise ValueError(f"line {lineno}: message {number} holds a non-printable character")
        if len(body) > RECORD:
            raise ValueError(f"line {lineno}: message {number} is {len(body)} characters, more than {RECORD}")
        if insert is not None and len(body) + 2 + insert > LINE:
            raise ValueError(f"line {lineno}: message {number} leaves no room for its insert of {insert}")
        messages[number] = body
        insert = None
    if not messages:
        raise ValueError("no messages")
    return messages


def records(messages):
    """The file contents: one 77-byte blank-padded record per number."""
    top = max(messages)
    out = bytearray()
    for n in range(1, top + 1):
        out += messages.get(n, "").ljust(RECORD).encode("ascii")
    return bytes(out)


def main(argv):
    here = pathlib.Path(__file__).resolve().parent
    source = pathlib.Path(argv[1]) if len(argv) > 1 else here / "messages.txt"
    output = pathlib.Path(argv[2]) if len(argv) > 2 else here.parent / "data" / "DATA" / "MESSAGES.FTN"
    try:
        messages = parse(source.read_text(encoding="ascii"))
    except (OSError, UnicodeDecodeError, ValueError) as err:
        print(f"make_messages: {source}: {err}", file=sys.stderr)
        return 1
    output.parent.mkdir(parents=True, exist_ok=True)
    output.write_bytes(records(messages))
    print(f"make_messages: {len(messages)} messages, {max(messages)} records -> {output}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

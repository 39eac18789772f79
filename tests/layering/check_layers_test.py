#!/usr/bin/env python3
"""The layering check passes on a clean tree and fails on a planted upward
include (one in a header, one in a source file, one in a nested folder)."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check_layers.py")


def run(root):
    return subprocess.run([sys.executable, CHECK, root], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        write(root, "support/runlog.h", '#pragma once\n#include "common/text.h"\n')
        write(root, "gridfile/grid_open.cpp", '#include "support/runlog.h"\n#include <vector>\n')
        write(root, "control/main.cpp", '#include "plot/pen.h"\n#include "gridfile/grid_open.h"\n')
        r = run(root)
        if r.returncode != 0:
            failures.append("clean tree refused:\n" + r.stdout)
        planted = [
            ("gridfile/field_read.cpp", '#include "control/interpreter.h"\n', "control/interpreter.h"),
            ("support/console.h", '#pragma once\n#include "plot/labels.h"\n', "plot/labels.h"),
            ("plot/sub/deep.cpp", '  #  include "menus/menu.h"\n', "menus/menu.h"),
        ]
        for rel, text, target in planted:
            write(root, rel, text)
            r = run(root)
            if r.returncode != 1 or f"{rel}:" not in r.stdout or target not in r.stdout:
                failures.append(f"planted {target} in {rel} not reported:\n{r.stdout}")
            os.remove(os.path.join(root, rel))
    real = run(os.path.join(os.path.dirname(__file__), "..", ".."))
    if real.returncode != 0:
        failures.append("the project itself:\n" + real.stdout)
    for f in failures:
        print(f)
    print("check_layers_test:", "FAILED" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fails when a source file includes a folder above its own.

The program's folders, lowest first. A file may include its own folder and
any folder listed before it, never one listed after it:

  common      the named global blocks and shared types; the language only
  platform    window, keyboard, record files, paths, clock, commands
  support     run log, console rows and keys, line editor, messages, text
              utilities, settings-file positioning, plot lists, help
  gridfile    grid files, caches, geometry, projections, field reading,
              level and hour lists, map auxiliary grids
  diagnostics the grid calculator and pure array arithmetic: operators,
              statistics, thermodynamic point functions, finite differences
  fields      the field request layer and the derived fields it fetches
  plot        pen, pages, colours, display area, maps, contours, values,
              winds, labels, bitmaps
  sections    cross sections and time sections
  menus       the menu system
  control     start-up, command loop, macros, interpreter, settings words;
              the run-state reset and the hooks handed down at start-up

Usage: check_layers.py [ROOT]   (ROOT defaults to the project folder)
Prints one line per upward include and exits 1 when there is any.
"""
import os
import re
import sys

LAYERS = ["common", "platform", "support", "gridfile", "diagnostics", "fields",
          "plot", "sections", "menus", "control"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def upward_includes(root):
    rank = {name: i for i, name in enumerate(LAYERS)}
    faults = []
    for layer in LAYERS:
        top = os.path.join(root, layer)
        for folder, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for m in INCLUDE.finditer(text):
                    target = m.group(1).split("/")[0]
                    if target in rank and rank[target] > rank[layer]:
                        line = text.count("\n", 0, m.start()) + 1
                        rel = os.path.relpath(path, root)
                        faults.append(f"{rel}:{line}: {layer}/ includes {m.group(1)} "
                                      f"from {target}/, a higher layer")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = upward_includes(os.path.abspath(root))
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} upward include(s); layers, lowest first: {' '.join(LAYERS)}")
        return 1
    print("layering: every include points to the same or a lower layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())

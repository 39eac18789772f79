#!/usr/bin/env python3
"""The menu screen in a real window: the program runs under Xvfb with its
SDL window, keys are typed into it and the window is read back.

Path: the regional run is chosen in the file list, the Display window's
plan-view form opens, F11 looks up the station "den" (ENTER), then a
station that is not in the table (its message waits for ENTER). Checked on
the pixels of the window:
  - the menu bar (y 15 to 28, below the help row) is whole after the lookup: every pixel from
    x 1 to the right edge in one of the bar's colours, the Display box
    highlighted;
  - nothing is left in pixel column 0 below the form after the messages
    of the open;
  - the message of the failed lookup is drawn in its full red
    (255, 85, 85), not in the dark values of the 0..63 scale;
  - Exit ends the run normally.
The picture is left as menu_screen.png in the working folder for a look.

Arguments: the program, the source folder, the tools build folder. Exit
status 77 (skipped, with the reason) when Xvfb, the sample run or its
converter is missing.
"""

import os
import shutil
import sys
import tempfile

SKIPPED = 77

BLUE, BOX, HOT, WHITE = (0, 0, 255), (0, 204, 204), (0, 238, 238), (255, 255, 255)
MESSAGE_RED = (255, 85, 85)
# Seconds without a change before the window counts as settled: generous,
# for sanitizer builds on a busy machine.
QUIET = 2.0


def skip(why):
    print("SKIPPED: " + why)
    return SKIPPED


def main(program, source, tools):
    sys.path.insert(0, os.path.join(source, "tools"))
    import xvfb_session as xs

    if not xs.xvfb_available():
        return skip("Xvfb is not installed (Debian package xvfb, see scripts/setup.sh)")
    converter = os.path.join(tools, "zlvgrib2grid")
    sample = os.path.join(source, "build/deps/root/usr/share/doc/python-grib-doc/examples/eta.grb")
    if not (os.access(converter, os.X_OK) and os.path.exists(sample)):
        return skip("the regional sample run or its converter is missing (scripts/setup.sh, make)")

    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="zlv-xvfb-") as home:
        shutil.copytree(os.path.join(source, "data"), home, dirs_exist_ok=True)
        grids = os.path.join(home, "GRIDDATA")
        for name in os.listdir(grids):
            os.remove(os.path.join(grids, name))
        if os.system("'%s' --quiet --version 2 --id 211E '%s' '%s'" %
                     (converter, sample, os.path.join(grids, "ETA.GRD"))) != 0:
            return skip("the sample run could not be converted")
        mode = os.path.join(home, "USER", "ZLVMODE.DAT")
        text = open(mode).read().replace("\nCMND\n", "\nMENU\n", 1)
        open(mode, "w").write(text)

        # Sanitizer builds: the display libraries keep memory to the end.
        os.environ["ASAN_OPTIONS"] = "detect_leaks=0"
        os.environ["ZLV_FAST_CLOCK"] = "1"
        with xs.Session(program, home) as s:
            s.shown()
            s.keys(["Return"])            # ETA.GRD from the file list; its listing shows
            s.settled(QUIET)
            s.keys(["F12", "F12"])        # the listing, then the File window
            s.keys(["d", "Return", "p"])  # Display, the plan-view form
            s.settled(QUIET)
            s.keys(["F11"])
            s.type("den")
            s.keys(["Return"])
            pic = s.settled(QUIET)
            pic.save("menu_screen.png")
            print("picture: " + os.path.abspath("menu_screen.png"))

            w, h = pic.width, pic.height
            bar = {BLUE, BOX, HOT, WHITE}
            wrong = [(x, y) for y in range(15, 29) for x in range(1, w) if pic.pixel(x, y) not in bar]
            check(not wrong, "the menu bar is whole after the station lookup" +
                  ("" if not wrong else " (first wrong pixel %s: %s)" % (wrong[0], pic.pixel(*wrong[0]))))
            check(pic.pixel(220, 15) == BOX and pic.pixel(600, 20) == BLUE,
                  "the bar highlights Display")
            # Below the form (whose frame starts at x 0) down to the status line.
            column = [y for y in range(300, h - 14) if pic.pixel(0, y) != (0, 0, 0)]
            check(not column, "pixel column 0 below the form is black" +
                  ("" if not column else " (ink at y %d)" % column[0]))

            s.keys(["F11"])
            s.type("zzz")
            s.keys(["Return"])           # not in the table: the message waits
            msg = s.settled(QUIET)
            msg.save("menu_screen_message.png")
            reds = sum(1 for y in range(h - 60, h - 14) for x in range(0, 640)
                       if msg.pixel(x, y) == MESSAGE_RED)
            check(reds > 50, "the lookup's message is drawn in (255, 85, 85) (%d pixels)" % reds)

            s.keys(["Return", "space"])  # the message
            s.keys(["F12", "F12"])       # the form, the Display window
            s.keys(["e", "Return"])      # Exit
            code = s.wait_end(60)
            check(code == 0, "Exit ends the run normally (status %d)" % code)

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print("usage: menu_screen_xvfb_test.py PROGRAM SOURCE_DIR TOOLS_DIR")
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))

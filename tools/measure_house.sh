#!/usr/bin/env bash
# Measures of the house on a checkout (run it before and after a change):
#   measure_house.sh [REPO] [OUTDIR]
# REPO (default .) must hold the release build `build/` (make) with its
# compile_commands.json and a home laid out by `make demo` (build/home).
# SECTIONS="1 3" takes only those measures; REUSE_PROFILES=1 counts the
# callgrind profiles already in OUTDIR again instead of running the program.
# Prints and writes to OUTDIR (default /tmp/measure_house):
#  1. the ten most complex routines of the product code, by two tools:
#     clang-tidy's readability-function-cognitive-complexity (all product
#     .cpp files through the release build's compile_commands.json) and
#     pmccabe's modified McCabe number;
#  2. the hook pointers the program installs at start-up
#     (install_program_hooks in control/program_hooks.cpp: each pointer
#     handed to a set_*hook* call, a MenuHooks{...} counting its members);
#  3. the upward calls in one CAPE request (DUMP CPOS F24 on ETA.GRD) and in
#     one cross section (XSTN INL BRO with THTA F24 on ETA.GRD), counted with
#     callgrind on the release program: calls from a function whose file is
#     in a lower product folder to one whose file is in a higher folder
#     (folders bottom up: common platform support gridfile diagnostics
#     fields plot sections menus control), directly or through functions of
#     no product file (std::function and the like, one step); the program's
#     entry from platform's thread runner into control's main is listed
#     apart;
#  4. the duplicate pairs with both sides in product folders
#     (duplicates --most 200 --seconds 300).
set -u
REPO=$(readlink -f "${1:-.}")
OUT=${2:-/tmp/measure_house}
JOBS=${JOBS:-2}
mkdir -p "$OUT"
cd "$REPO"
FOLDERS="common platform support gridfile diagnostics fields plot sections menus control"
BIN="$REPO/build/zelvarox32"
SECTIONS=${SECTIONS:-1 2 3 4}  # which measures to take
want() { [[ " $SECTIONS " == *" $1 "* ]]; }

if want 1; then
echo "== 1. the ten most complex routines"
files=$(for f in $FOLDERS; do git ls-files "$f/*.cpp"; done)
# A full clang-tidy pass takes long on a loaded machine: with TIDY_SINCE=REV
# and TIDY_REUSE=DIR only the product files changed since REV are read
# again, the others' figures are taken from DIR/cognitive.txt (an earlier
# run of this script on REV).
tidy_files=$files
if [[ -n "${TIDY_SINCE:-}" && -n "${TIDY_REUSE:-}" ]]; then
    tidy_files=$(git diff --name-only "$TIDY_SINCE" -- $FOLDERS | grep '\.cpp$' || true)
fi
printf '%s\n' $tidy_files | xargs -r -P "$JOBS" -n 8 clang-tidy -p build --quiet \
    -checks='-*,readability-function-cognitive-complexity' \
    -config='{CheckOptions: [{key: readability-function-cognitive-complexity.Threshold, value: 0}, {key: readability-function-cognitive-complexity.DescribeBasicIncrements, value: false}]}' \
    2>/dev/null | grep "has cognitive complexity of" |
    sed -E "s|^$REPO/||; s|^([^:]+):([0-9]+):[0-9]+: warning: function '([^']+)' has cognitive complexity of ([0-9]+).*|\4 \3 \1:\2|" |
    sort -u > "$OUT/cognitive_read.txt"
python3 - "$OUT/cognitive_read.txt" "${TIDY_REUSE:-}" $tidy_files <<'PYEOF' | sort -k1,1nr > "$OUT/cognitive.txt"
import sys
read, reuse, again = sys.argv[1], sys.argv[2], set(sys.argv[3:])
def rows(path):
    for line in open(path):
        t = line.split()
        if len(t) >= 3 and t[0].isdigit():
            yield t[0], " ".join(t[1:-1]), t[-1]
out = list(rows(read))
if reuse:
    out += [r for r in rows(reuse + "/cognitive.txt") if r[2].split(":")[0] not in again]
for r in out:
    print(*r)
PYEOF
echo "-- clang-tidy cognitive complexity (complexity routine file:line)"
head -10 "$OUT/cognitive.txt"
echo "-- pmccabe modified McCabe (complexity routine file:line)"
pmccabe $files 2>/dev/null | sort -k1,1nr |
    sed -E 's/^([0-9]+)\t[0-9]+\t[0-9]+\t[0-9]+\t[0-9]+\t([^(]+)\(([0-9]+)\): (.*)$/\1 \4 \2:\3/' > "$OUT/pmccabe.txt"
head -10 "$OUT/pmccabe.txt"

fi
if want 2; then
echo "== 2. hook pointers installed at start-up"
python3 - "$REPO/control/program_hooks.cpp" <<'EOF' | tee "$OUT/hooks.txt"
import re, sys
src = open(sys.argv[1]).read()
body = src[src.index("void install_program_hooks()"):]
body = body[body.index("{") + 1:]
depth, end = 1, 0
for i, c in enumerate(body):
    depth += (c == "{") - (c == "}")
    if depth == 0:
        end = i
        break
body = body[:end]
total = 0
for m in re.finditer(r"(set_\w*hooks?)\s*\((.*?)\);", body, re.S):
    args = m.group(2)
    inner = re.search(r"\{(.*)\}", args, re.S)
    n = len([a for a in (inner.group(1) if inner else args).split(",") if a.strip()])
    total += n
    print(f"{m.group(1)}: {n}")
print(f"hook pointers: {total}")
EOF

fi
if want 3; then
echo "== 3. upward calls (callgrind)"
upward() {  # upward NAME MACRO-TEXT
    local name=$1 text=$2 home="$OUT/home_$1"
    if [[ -z "${REUSE_PROFILES:-}" ]]; then
    rm -rf "$home"
    cp -r "$REPO/build/home" "$home"
    printf '%s' "$text" > "$home/MACROS/MSHS.CMD"
    (cd "$home" && ZLV_FAST_CLOCK=1 valgrind --tool=callgrind --callgrind-out-file="$OUT/callgrind.$name" \
        "$BIN" ETA.GRD MSHS </dev/null >/dev/null 2>&1)
    fi
    python3 - "$OUT/callgrind.$name" "$REPO" $FOLDERS <<'EOF'
import os, re, sys, collections
path, repo, folders = sys.argv[1], sys.argv[2], sys.argv[3:]
layer = {f: i for i, f in enumerate(folders)}
def folder(fl):
    # The profile names files as the compiler saw them (any worktree, with
    # "build/.." in them): the first product folder of the normal path.
    parts = os.path.normpath(fl).split("/")
    for k, part in enumerate(parts):
        if part in ("tests", "bench", "fuzz", "include"):
            return None
        if part in layer and k > 0:
            return part
    return None
def short(fl):
    parts = os.path.normpath(fl).split("/")
    for k, part in enumerate(parts):
        if part in layer:
            return "/".join(parts[k:])
    return fl
names = {"fl": {}, "fn": {}}
def name(kind, s):
    m = re.match(r"\((\d+)\)(?:\s+(.*))?", s)
    if not m:
        return s
    table = names["fl" if kind in ("fl", "fi", "fe", "cfi", "cfl") else "fn"]
    if m.group(2) is not None:
        table[m.group(1)] = m.group(2)
    return table.get(m.group(1), "?")
fl = fn = cfl = cfn = None
edges = collections.Counter()      # (caller fn, caller fl, callee fn, callee fl) -> calls
pending = None
for line in open(path, errors="replace"):
    line = line.rstrip("\n")
    if pending is not None:
        pending = None
        continue
    key, _, val = line.partition("=")
    if key == "fl":
        fl = name("fl", val); cfl = None
    elif key in ("fi", "fe"):
        name("fi", val)
    elif key == "fn":
        fn = name("fn", val); cfl = None
    elif key in ("cfl", "cfi"):
        cfl = name("cfl", val)
    elif key == "cfn":
        cfn = name("cfn", val)
    elif key == "calls":
        count = int(val.split()[0])
        edges[(fn, fl, cfn, cfl if cfl else fl)] += count
        cfl = None
        pending = True
by_fn_file = {}
for (a, af, b, bf) in edges:
    by_fn_file.setdefault(a, af)
    by_fn_file.setdefault(b, bf)
ups = collections.Counter()
entry = collections.Counter()
out_of = collections.defaultdict(list)  # non-product fn -> [(callee, calls)]
into = collections.defaultdict(list)    # non-product fn -> [(product caller folder, calls)]
for (a, af, b, bf), n in edges.items():
    fa, fb = folder(af), folder(bf)
    if fa and fb:
        if layer[fa] < layer[fb]:
            key = f"{short(af)}:{a} -> {short(bf)}:{b}"
            (entry if fa == "platform" and fb == "control" and "main" in b else ups)[key] += n
    elif fa and not fb:
        into[b].append((fa, af, a, n))
    elif not fa and fb:
        out_of[a].append((fb, bf, b, n))
# One step through functions of no product file.
for mid, callers in into.items():
    if mid not in out_of:
        continue
    lows = {c[0] for c in callers}
    for (fb, bf, b, n) in out_of[mid]:
        if all(layer[l] < layer[fb] for l in lows):
            src = "|".join(sorted({short(c[1]) + ":" + c[2] for c in callers}))
            key = f"{src} -> ({mid}) -> {short(bf)}:{b}"
            if any(l == "platform" for l in lows) and fb == "control":
                entry[key] += n
            else:
                ups[key] += n
print(f"upward calls: {sum(ups.values())}")
for k, n in ups.most_common():
    print(f"  {n:8d} {k}")
for k, n in entry.most_common():
    print(f"  (program entry, not counted) {n} {k}")
EOF
}
upward cape $'LOOP\nDUMP CPOS F24\nENDL\n' | tee "$OUT/upward_cape.txt"
upward xsec $'LOOP\nXSTN INL BRO\nTHTA F24\nENDL\n' | tee "$OUT/upward_xsec.txt"

fi
if want 4; then
echo "== 4. duplicate pairs in product code"
duplicates --most 200 --seconds 300 > "$OUT/duplicates.txt"
python3 - "$OUT/duplicates.txt" $FOLDERS <<'EOF' | tee "$OUT/duplicates_product.txt"
import re, sys
folders = set(sys.argv[2:])
rows = [l for l in open(sys.argv[1]) if re.match(r"\s*D\d+ ", l)]
def top(p): return p.split("/")[0]
prod = []
for r in rows:
    m = re.match(r"\s*D\d+ (\S+?):\d+-\d+ ~ (\S+?):\d+-\d+", r)
    if m and top(m.group(1)) in folders and top(m.group(2)) in folders:
        prod.append(r.rstrip())
print(f"pairs listed: {len(rows)}; with both sides in product folders: {len(prod)}")
for r in prod:
    print(r)
EOF
fi

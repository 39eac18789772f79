# Thin wrapper around CMake; all build logic lives in CMakeLists.txt.
BUILD      := build
TESTBUILD  := build/test
JOBS       ?= $(shell nproc)

.PHONY: all setup demo run test bench clean

# The release build holds the program, the tools the demo runs and (for
# `make bench`) the benchmarks; the tests build in $(TESTBUILD) only.
all: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZLV_BUILD_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target zlv_demo_programs

setup:
	@bash scripts/setup.sh

demo: all
	bash scripts/demo.sh $(BUILD)

run: all
	bash scripts/demo.sh $(BUILD) --interactive

test: setup
	cmake -S . -B $(TESTBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZLV_SANITIZE=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS)

# Benchmarks (release build, never with the sanitizers): every program in
# build/bench, the contour one through its comparison with contourpy, then
# CAPE and CIN of every family of soundings, parcel and VTMP against NCL's
# wrf_cape_2d (bench/cape_vs_ncl.py) and the whole program against GrADS batch mode
# (bench/vs_grads.py).
bench: all
	cmake --build $(BUILD) -j $(JOBS)
	@set -e; for b in $(BUILD)/bench/*_bench; do \
	  [ "$$(basename $$b)" = contour_bench ] && continue; \
	  echo "== $$(basename $$b)"; $$b; \
	done
	@echo "== contour_bench against contourpy"
	/usr/bin/python3 bench/contour_vs_contourpy.py $(BUILD)/bench/contour_bench
	@echo "== most-unstable CAPE and CIN against NCL (skipped without Debian's ncl-ncarg)"
	/usr/bin/python3 bench/cape_vs_ncl.py $(BUILD)
	@echo "== whole program against GrADS (skipped without Debian's grads)"
	/usr/bin/python3 bench/vs_grads.py $(BUILD)

clean:
	rm -rf $(BUILD)

# Thin wrapper around CMake; all build logic lives in CMakeLists.txt.
BUILD      := build
TESTBUILD  := build/test
JOBS       ?= $(shell nproc)

.PHONY: all setup demo run test clean

all: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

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

clean:
	rm -rf $(BUILD)

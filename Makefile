# The two commands of the README:
#   make demo   sets everything up and scripts the bundled sample server into ./demo-out
#   make check  sets everything up and runs the whole test suite
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: demo check screenshots deps configure build clean format format-check

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@scripts/demo.sh $(BUILD)

check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The window's pictures (offscreen), written to $(BUILD)/screenshots and docs/window.png.
screenshots: build
	@scripts/screenshot.sh $(BUILD)

# Formats every C++ source of the project in place (.clang-format); format-check only reports.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)
format: deps
	@clang-format -i $(FORMAT_FILES)

format-check: deps
	@clang-format --dry-run --Werror $(FORMAT_FILES)

clean:
	rm -rf $(BUILD) demo-out

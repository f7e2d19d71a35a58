# The two commands of the README:
#   make demo   sets everything up and scripts the bundled sample server into ./demo-out
#   make check  sets everything up and runs the whole test suite
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: demo check screenshots deps configure build clean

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

clean:
	rm -rf $(BUILD) demo-out

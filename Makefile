# The commands of the README:
#   make demo     sets up and builds only the program, and scripts the bundled sample server into ./demo-out
#   make check    sets everything up and runs the whole test suite
#   make install  installs into $(PREFIX) (default /usr/local; DESTDIR is honoured)
#   make package  builds the Debian package $(BUILD)/vantorel_<version>_amd64.deb
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# A build directory that make demo, install or package make has no tests or benchmarks.
LIGHT = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF)

.PHONY: demo check install package screenshots deps configure build clean format format-check

deps:
	@scripts/install-deps.sh

# The tests and benchmarks are on here, whatever an earlier make demo configured.
configure: deps
	@$(CONFIGURE) -DVANTOREL_BUILD_TESTS=ON -DVANTOREL_BUILD_BENCH=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program and what it needs; a build directory that make check made is used as it is.
demo:
	@scripts/install-deps.sh demo
	@$(CONFIGURE) $(LIGHT) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vantorel
	@scripts/demo.sh $(BUILD)

check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The program, its manual page and the rest of what is installed; no tests are built.
install package:
	@scripts/install-deps.sh package
	@$(CONFIGURE) $(LIGHT) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target vantorel vantorel_man_page vantorel_changelog
	@if [ $@ = install ]; then cmake --install $(BUILD) --prefix "$(PREFIX)"; \
	 else cd $(BUILD) && cpack -G DEB; fi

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

# The commands of the README:
#   make demo     sets up and builds only the program, and scripts the bundled sample server into ./demo-out
#   make check    sets everything up and runs the whole test suite (the Windows build under
#                 wine included, when the cross compiler and wine are installed)
#   make install  installs into $(PREFIX) (default /usr/local; DESTDIR is honoured)
#   make package  builds the Debian package $(BUILD)/vantorel_<version>_amd64.deb
#   make report-check  renders the report page of two runs in headless Chromium (installed if missing)
#   make bench    the offline run of the big snapshot against reading and copying its bytes
#                 (BENCH_TABLES, default 10000; BENCH_ROUNDS, default 5)
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# A build directory that make demo, install or package make has no tests or benchmarks.
LIGHT = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=OFF)
# The Windows cross-build (window-less), its flags, and whether `make check` runs it:
# auto (when the tools are there), yes, or no.
WINDOWS_BUILD ?= build-windows
WINDOWS_CMAKE_FLAGS ?= -DVANTOREL_WERROR=ON
WINDOWS_CHECK ?= auto

.PHONY: bench report-check demo check install package screenshots deps configure build clean format format-check windows-check windows-package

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
	@case "$(WINDOWS_CHECK)" in \
	  no) ;; \
	  yes) $(MAKE) --no-print-directory windows-check ;; \
	  *) if scripts/windows-check.sh --available; then $(MAKE) --no-print-directory windows-check; \
	     else echo "make check: the Windows build is skipped (no mingw-w64 compiler or wine)"; fi ;; \
	esac

# Cross-builds the window-less Windows program, runs its tests under wine (a private
# prefix inside $(WINDOWS_BUILD)) and compares its runs with the Linux build's.
report-check: build
	@scripts/install-deps.sh report
	@scripts/report-check.sh $(BUILD)/src/vantorel examples/sample-server.json $(BUILD)/report-check docs/report-page.png

# The run/limit and peak/snapshot ratios of an offline run (bench/offline_run.sh), then the
# scripter's objects per second on one thread (bench/tsql).
BENCH_TABLES ?= 10000
BENCH_ROUNDS ?= 5
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target vantorel sample_builder tsql_bench
	@bench/offline_run.sh $(BUILD) $(BENCH_TABLES) $(BENCH_ROUNDS)
	@$(BUILD)/bench/tsql/tsql_bench --benchmark_filter=BM_ScriptWholeDatabase

windows-check: build
	@WINDOWS_CMAKE_FLAGS="$(WINDOWS_CMAKE_FLAGS)" scripts/windows-check.sh $(WINDOWS_BUILD) $(BUILD) $(JOBS)

# The Windows program as a zip: $(WINDOWS_BUILD)/vantorel-<version>-windows-x64.zip.
windows-package: windows-check
	@scripts/windows-package.sh $(WINDOWS_BUILD)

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
	rm -rf $(BUILD) $(WINDOWS_BUILD) demo-out

# The two set-up commands (see README.md) and the other entry points.
# Everything is built with CMake; these targets only install what is missing, configure and
# call it.
JOBS ?= $(shell nproc)
BUILD ?= build
PREFIX ?= /usr/local
DOCK_ARGS ?=

.PHONY: all configure run test bench fuzz install deb deb-test clean format

# Builds everything into $(BUILD): the framework, Dawnrun.so, dawnrun-dock, dawnrun and the tests.
all: configure
	@cmake --build $(BUILD) -j $(JOBS)

configure:
	@tools/install-deps.sh build
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Builds the Dock and the plug-in only (no test program) and starts the Dock with Dawnrun:
# on Wayland when WAYLAND_DISPLAY is set, else on the X display DISPLAY names, headless when
# neither is set.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target dawnrun-dock
	$(BUILD)/bin/dawnrun-dock $(if $(WAYLAND_DISPLAY)$(DISPLAY),,--headless) $(DOCK_ARGS)

# Every test, stopping at the first failure: the normal build, the address + undefined-
# behaviour sanitizer build, the thread-sanitizer build, a short run of each fuzz target, then
# the Debian packages built, installed and removed again
# (DAWNRUN_TEST_FLAVOURS picks a subset). Ends with "suite: N passed, N failed, N skipped".
test:
	@tools/install-deps.sh test
	@tools/run-tests.sh

# A release build with the benchmarks, then the table of bench/run.sh (see bench/README.md).
bench:
	@tools/install-deps.sh bench
	@cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DDAWNRUN_BENCH=ON >/dev/null
	@cmake --build build-release -j $(JOBS)
	@bench/run.sh build-release

# Each fuzz target for SECONDS_PER_TARGET seconds (60 by default).
fuzz:
	@tools/install-deps.sh test
	@fuzz/run.sh $(or $(SECONDS_PER_TARGET),60)

# Installs the built programs, libraries, plug-in, manual pages and completion under PREFIX.
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian packages, built from the sources with dpkg-buildpackage, checked by lintian and
# left in build-deb/.
deb:
	@tools/install-deps.sh deb
	@tools/deb/build-packages.sh build-deb
	@tools/deb/lint-packages.sh build-deb

# Builds the packages, installs them on this machine, runs them, removes and purges them.
deb-test: deb
	@tools/deb/install-test.sh build-deb

# clang-format over every C++ file in git.
format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Removes every build folder.
clean:
	rm -rf build build-asan build-tsan build-release build-fuzz build-deb

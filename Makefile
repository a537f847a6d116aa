# The two set-up commands (see README.md) and the other entry points.
# Everything is built with CMake; these targets only install what is missing, configure and
# call it.
JOBS ?= $(shell nproc)
BUILD ?= build
PREFIX ?= /usr/local
DOCK_ARGS ?=

.PHONY: all run test test-normal test-asan test-tsan bench fuzz install deb deb-test clean format

all:
	@tools/install-deps.sh build
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Builds and starts the Dock with Dawnrun: on the X display when DISPLAY is set, headless
# otherwise.
run: all
	$(BUILD)/bin/dock $(if $(DISPLAY),,--headless) $(DOCK_ARGS)

# Every test: the normal build, then the address + undefined-behaviour sanitizer build.
test:
	@tools/install-deps.sh test
	@tools/run-tests.sh

bench:
	@tools/install-deps.sh bench
	@cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DDAWNRUN_BENCH=ON >/dev/null
	@cmake --build build-release -j $(JOBS)
	@bench/run.sh build-release

fuzz:
	@tools/install-deps.sh test
	@fuzz/run.sh $(or $(SECONDS_PER_TARGET),60)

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

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-asan build-tsan build-release build-fuzz build-deb

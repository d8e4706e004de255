# Everyday entry points. The build configurations live in CMakePresets.json.
PRESET ?= release
JOBS   ?= 2

.PHONY: all deps deps-run deps-test deps-windows deps-package configure build run test \
	test-asan test-tsan test-windows bench fuzz clean docs

all: build

# The Debian packages of one purpose each (scripts/install-deps.sh); `deps`
# all of them.
deps:
	@scripts/install-deps.sh
deps-run deps-test deps-windows deps-package:
	@scripts/install-deps.sh $(@:deps-%=%)

configure: deps-test
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# The dialog and vorant-cli alone, in a build of their own without the
# tests, so that running needs neither GoogleTest nor the time to build
# the tests. Without a screen, vorant-cli lists the folder instead.
run: deps-run
	@cmake --preset run >/dev/null
	@cmake --build --preset run -j $(JOBS)
	@scripts/run.sh build/run

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps-test
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

# The tests of the code that runs on several threads, under ThreadSanitizer:
# the folder listing with its files in flight, the dialogs' sequence with
# its read thread, and the Qt dialog and folder chooser over it (the suites
# named TSAN in tests/CMakeLists.txt, labelled "tsan").
test-tsan: deps-test
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

# Every library, test and program compiled by Clang with its thread-safety
# analysis: a member touched without the lock that guards it fails the
# build. Nothing is run.
.PHONY: check-threads
check-threads: deps-test
	@cmake --preset thread-safety >/dev/null
	@cmake --build --preset thread-safety -j $(JOBS)

# Each deliberate fault of tests/mutants.txt made in a copy of this tree
# (build/mutants/), one at a time, with the tests that cover it: every fault
# must make a test fail, and the run names any that none notices.
.PHONY: check-mutants
check-mutants: deps-test
	@JOBS=$(JOBS) scripts/check-mutants.sh

# The Windows build (mingw-w64), its tests run under Wine in a throwaway prefix.
test-windows: deps-windows
	@JOBS=$(JOBS) scripts/test-windows.sh

# Each fuzz target from its corpus for FUZZ_SECONDS; a finding fails.
FUZZ_SECONDS ?= 30
fuzz: deps-test
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/fuzz.sh build/fuzz/fuzz $(FUZZ_SECONDS)

# Every benchmark against its floor, in one Release build; prints the
# ratios. Benchmarks report, they never fail the build.
bench: deps-test
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@bench/run.sh build/bench/bench

clean:
	rm -rf build

# Each diagram of docs/ rendered from its .dot (Graphviz) to the SVG beside
# it, to be committed with the .dot: `make test` fails while they differ.
docs: configure
	@cmake --build --preset $(PRESET) --target docs

# The packages in build/package/, all made by CPack: the .deb, the
# Windows installer, the .zip and the .msi.
.PHONY: package test-package
package: deps-package
	@JOBS=$(JOBS) scripts/package.sh

# Each package checked with its ecosystem's own tools, then installed over
# its previous version (this tree built once more as an older version, in
# build/package-previous/), run and removed again (the .deb on this
# machine, so root or sudo).
test-package: package
	@scripts/test-package.sh

# This tree on a fresh Debian 13 made by debootstrap (root): the .deb of
# `make package` installed there and run, then `make test` from a clean clone.
.PHONY: deps-debian13 test-debian13
deps-debian13:
	@scripts/install-deps.sh debian13
test-debian13: deps-debian13
	@scripts/debian13.sh

# The packages of this commit built once more, unsigned, in a clean clone
# in a temporary folder, and compared byte for byte with build/package/;
# diffoscope shows what differs.
.PHONY: check-reproducible
check-reproducible: package
	@JOBS=$(JOBS) scripts/reproducible.sh

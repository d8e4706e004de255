# Everyday entry points. The build configurations live in CMakePresets.json.
PRESET ?= release
JOBS   ?= 2

.PHONY: all deps configure build run test test-asan test-tsan test-windows bench fuzz clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# Says so at once, before any building, when there is no screen.
run:
	@scripts/run.sh --check
	@$(MAKE) --no-print-directory build
	@scripts/run.sh build/$(PRESET)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

# The listing's tests, whose files are read on several threads, under
# ThreadSanitizer.
test-tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

# The Windows build (mingw-w64), its tests run under Wine in a throwaway prefix.
test-windows:
	@JOBS=$(JOBS) scripts/test-windows.sh

# Each fuzz target from its corpus for FUZZ_SECONDS; a finding fails.
FUZZ_SECONDS ?= 30
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@scripts/fuzz.sh build/fuzz/fuzz $(FUZZ_SECONDS)

# Every benchmark against its floor, in one Release build; prints the
# ratios. Benchmarks report, they never fail the build.
bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@bench/run.sh build/bench/bench

clean:
	rm -rf build

# The packages in build/package/: the .deb and, once the Windows build
# makes both programs, the Windows installer and the .zip.
.PHONY: package test-package
package: deps
	@JOBS=$(JOBS) scripts/package.sh

# Each package checked with its ecosystem's own tools, then installed, run
# and removed again (the .deb on this machine, so root or sudo).
test-package: package
	@scripts/test-package.sh

# Everyday entry points. The build configurations live in CMakePresets.json.
PRESET ?= release
JOBS   ?= 2

.PHONY: all deps configure build run test test-asan bench fuzz clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@scripts/run.sh build/$(PRESET)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

clean:
	rm -rf build

# Front door: `make test` installs what is missing, builds and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build test demo asan asan-build fuzz bench format clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

test: build
	ctest --preset dev -j $(JOBS)

# seatrak at work: a few polls of the fake licence server in examples/, in a temporary
# installation; prints where the signed usage data log is and some of its lines.
demo: deps
	cmake --preset dev
	cmake --build --preset dev --target seatrak -j $(JOBS)
	scripts/demo build/dev/programs/seatrak/seatrak

# The sanitizer build (clang) also builds the libFuzzer targets.
asan-build: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

asan: asan-build
	ctest --preset asan -j $(JOBS)

# Each fuzz target for a bounded number of runs (FUZZ_RUNS, FUZZ_SECONDS, FUZZ_ONLY).
fuzz: asan-build
	scripts/fuzz

bench: deps
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	scripts/bench

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build

# Front door: `make test` installs what is missing, builds and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build test demo asan asan-build fuzz bench format clean \
        windows-deps win32 win64 windows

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

# Windows, cross-built with mingw-w64: the shipped 32-bit programs (build/win32, Release,
# static: seatrak.exe and zorvat_tasklint.exe), and the x86-64 build with every test
# (build/win64), whose tests run under wine64. The third-party libraries are built once per
# machine into a shared cache (scripts/win/build-deps).
windows-deps:
	@scripts/install-deps windows

win32: windows-deps
	JOBS=$(JOBS) scripts/win/configure win32
	cmake --build --preset win32 -j $(JOBS)

win64: windows-deps
	JOBS=$(JOBS) scripts/win/configure win64
	cmake --build --preset win64 -j $(JOBS)

windows: win32 win64
	scripts/win/test -j $(JOBS)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build

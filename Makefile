# The two commands a newcomer needs: `make run` (install, build, start the game) and `make test`
# (install, build, run every test). Both install the Debian packages they need first.

PRESET ?= release
BUILD  := build/$(PRESET)
ARGS   ?=
JOBS   ?= $(shell nproc)
# Clean builds compile in batches (see cmake/StrapGo.cmake); STRAPGO_UNITY=OFF builds file by file.
export STRAPGO_UNITY ?= ON

.PHONY: deps configure build run test test-asan test-tsan test-arm64 test-arm64-ci fuzz fuzz-long bench clean format format-check

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) > /dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# The dev server runs beside the game (dashboard on http://127.0.0.1:8765/) and stops with it.
run: build
	@bash scripts/run-with-devserver.sh $(BUILD) $(ARGS)

# Windowed tests need a display: without one, the whole run goes under a virtual X server.
test: build
	@if [ -n "$$DISPLAY" ]; then ctest --preset $(PRESET) -j $(JOBS); \
	else xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset $(PRESET) -j $(JOBS); fi

# The sanitizer run (clang, AddressSanitizer + UndefinedBehaviorSanitizer; the gcc-asan preset is
# the same with GCC) covers the unit and scenario tests; windowed tests skip there (no display),
# since the GL driver and D-Bus libraries under them leak on their own. The every-listed-mistake
# sweep runs in the release build only: it replays the code paths the level sweep already takes
# under the sanitizers, 24 levels over, for about a sixth of this run's CPU.
test-asan:
	@$(MAKE) --no-print-directory build PRESET=asan
	@env -u DISPLAY STRAPGO_REQUIRE_DISPLAY=0 ctest --preset asan -j $(JOBS)

# The aarch64 cross build (Debian's cross toolchain and :arm64 libraries, installed on first use)
# and its headless tests under qemu-aarch64: the engine, the SDK, the services, the levels (the
# bot's solutions win, nothing fastened loses, every listed mistake loses on an ARM64 CPU too) and
# the game. Windowed tests skip: the emulated program has no GL driver of its own.
test-arm64:
	@bash scripts/install-deps.sh --arm64
	@cmake --preset arm64 > /dev/null
	@cmake --build --preset arm64 -j $(JOBS)
	@env -u DISPLAY STRAPGO_REQUIRE_DISPLAY=0 ctest --preset arm64 -j $(JOBS)

# CI's share of it: the game binary and the physics and level tests only, the level sweep at 60
# frames a second (the floating point the phone computes), without the 20-frames-a-second pass or
# the slow every-listed-mistake sweep (make test-arm64 runs those, and builds the dev server, which
# never ships to a phone); .ci/run gives the times.
test-arm64-ci:
	@bash scripts/install-deps.sh --arm64
	@cmake --preset arm64 > /dev/null
	@cmake --build --preset arm64-ci -j $(JOBS)
	@env -u DISPLAY STRAPGO_REQUIRE_DISPLAY=0 ctest --preset arm64-ci -j $(JOBS)

# The libFuzzer targets live in the same clang sanitizer build: a bounded run of each over its seed
# corpus (FUZZ_SECONDS, 30 s by default), and the long run of 10 million executions each.
# The HTTP, remote-config, country-lookup and tracker tests under ThreadSanitizer (their own
# small build: only those test binaries).
test-tsan: deps
	@cmake --preset tsan > /dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

fuzz:
	@$(MAKE) --no-print-directory build PRESET=asan
	@bash scripts/fuzz.sh

# Ten million executions per target, one target after another with every core on it. The build
# is the fuzz-long preset: UndefinedBehaviorSanitizer without ASan, which runs the template target
# about ten times faster (make fuzz keeps ASan for the bounded CI runs).
fuzz-long: deps
	@cmake --preset fuzz-long > /dev/null
	@cmake --build --preset fuzz-long -j $(JOBS)
	@FUZZ_BUILD=build/fuzz-long bash scripts/fuzz.sh --jobs $(JOBS) --runs $${FUZZ_RUNS:-10000000}

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails on the first file that `make format` would change.
format-check:
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	@rm -rf build

# Two commands for a fresh machine:
#   make run    builds korva and starts it
#   make test   builds everything and runs every test, plainly and under the sanitizers
JOBS ?= $(shell nproc)
CMAKE ?= cmake

.PHONY: all build build-asan build-run build-bench run run-screen test test-plain test-asan fuzz-short bench clean install package

all: build

build:
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(CMAKE) --build build -j $(JOBS)

build-asan:
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVA_SANITIZE=ON
	$(CMAKE) --build build-asan -j $(JOBS)

# The programs alone, without the tests (so GoogleTest is not needed to try them).
build-run:
	$(CMAKE) -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_TESTS=OFF
	$(CMAKE) --build build-run -j $(JOBS) --target korva korvascr

run: build-run
	./build-run/plain/korva

run-screen: build-run
	./build-run/screen/korvascr

test-plain: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# About a minute for each fuzz target, when clang's fuzzer runtime is installed (fuzz/run.sh
# says so and passes when it is not); fuzz/run-long.sh runs a longer one.
fuzz-short:
	fuzz/run.sh 60

test: test-plain test-asan fuzz-short

build-bench:
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVA_BENCH=ON -DKORVA_TESTS=OFF
	$(CMAKE) --build build-bench -j $(JOBS)

# Speed and memory figures of the long reports (see bench/run.sh); prints, asserts nothing.
bench: build-bench
	bench/run.sh build-bench

# The Debian package of both programs, in build/ (CPack; dpkg-shlibdeps finds its dependencies).
package: build
	$(CMAKE) --build build --target package

clean:
	rm -rf build build-asan build-run build-fuzz build-bench

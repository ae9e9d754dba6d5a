# Two commands for a fresh machine:
#   make run    builds korva and starts it
#   make test   builds everything and runs every test, plainly and under the sanitizers
JOBS ?= $(shell nproc)
CMAKE ?= cmake

.PHONY: all build build-asan run run-screen test test-plain test-asan fuzz-short clean install

all: build

build:
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(CMAKE) --build build -j $(JOBS)

build-asan:
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVA_SANITIZE=ON
	$(CMAKE) --build build-asan -j $(JOBS)

run: build
	./build/plain/korva

run-screen: build
	./build/screen/korvascr

test-plain: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

test: test-plain test-asan

clean:
	rm -rf build build-asan build-fuzz

# Two commands for a fresh machine:
#   make run    builds korva and starts it
#   make test   builds everything and runs every test, plainly, under the sanitizers and in
#               a headless browser
# and for the browser:
#   make web    builds the static site of both editions into build-web/site/
#   make serve  serves it on http://127.0.0.1:8000/ for a person to try
JOBS ?= $(shell nproc)
CMAKE ?= cmake

.PHONY: all build build-asan build-run build-bench build-package run run-screen test test-plain test-asan test-format fuzz-short bench clean install package web serve test-web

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

# The browser build: Debian's emscripten, whose JavaScript optimizer runs on the node on PATH
# and finds Debian's acorn through NODE_PATH. The page's terminal and the browser tests' driver
# come from web/package-lock.json.
EMCMAKE ?= emcmake
WEB_ENV = NODE_PATH=/usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))

web/node_modules/.package-lock.json: web/package.json web/package-lock.json
	cd web && npm ci --no-audit --no-fund
	touch $@

web: web/node_modules/.package-lock.json
	$(WEB_ENV) $(EMCMAKE) $(CMAKE) -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DKORVA_TESTS=OFF
	$(WEB_ENV) $(CMAKE) --build build-web -j $(JOBS) --target site

serve: web
	node web/serve.mjs build-web/site 8000

# The site in headless Chromium, Firefox and WebKitGTK, compared with the native programs in tmux
# (so both builds).
test-web: web build
	node --test --test-concurrency=2 web/tests/*.test.mjs

# Every C++ source the project keeps, against its .clang-format (clang-format's own exit status
# says whether any line would change).
CLANG_FORMAT ?= clang-format
test-format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 $(CLANG_FORMAT) --dry-run --Werror

test: test-format test-plain test-asan fuzz-short test-web

build-bench:
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKORVA_BENCH=ON -DKORVA_TESTS=OFF
	$(CMAKE) --build build-bench -j $(JOBS)

# Speed and memory figures of the long reports (see bench/run.sh); prints, asserts nothing.
bench: build-bench web
	bench/run.sh build-bench
	bench/read_back.sh build-bench
	node web/bench/download.mjs build-bench/screen/korvascr
	node web/bench/page.mjs
	node web/bench/engines.mjs

# The Debian package of both programs, in build-package/ (CPack; dpkg-shlibdeps finds its
# dependencies), built without the tests so that GoogleTest is not needed.
build-package:
	$(CMAKE) -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_TESTS=OFF
	$(CMAKE) --build build-package -j $(JOBS)

package: build-package
	$(CMAKE) --build build-package --target package

clean:
	rm -rf build build-asan build-run build-fuzz build-bench build-web build-package

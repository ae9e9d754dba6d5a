#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UBSan (in build-fuzz) and runs each
# for SECONDS, all at once, starting from the seed corpus of real sessions in fuzz/corpus.
# New inputs that libFuzzer finds go to build-fuzz/corpus, never into the repository; a crash,
# a sanitizer report or a hang (-timeout) leaves its reproducer in build-fuzz/artifacts and
# makes this script fail. Replay one with: build-fuzz/fuzz/<target> <reproducer>
#
# usage: fuzz/run.sh [SECONDS]     (default 60 per target)
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVA_FUZZ_BUILD:-$root/build-fuzz}
jobs=${JOBS:-$(nproc)}
targets=(scan_fuzz key_decoder_fuzz plain_session_fuzz screen_session_fuzz)

runtime=$(ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null | head -n 1 || true)
if [ -z "$runtime" ] || ! command -v clang++ >/dev/null; then
    echo "fuzz: skipped: clang and its fuzzer runtime (libclang-rt-14-dev) are not installed"
    exit 0
fi

mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVA_SANITIZE=ON -DKORVA_FUZZ=ON -DKORVA_TESTS=OFF >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" --target "${targets[@]}" \
    >"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log"; exit 1; }

mkdir -p "$build/artifacts"
# Session inputs are bounded in length: a long schedule costs seconds per run, and a session
# of a few hundred keys already reaches every dialogue.
declare -A max_len=([scan_fuzz]=600 [key_decoder_fuzz]=600 [plain_session_fuzz]=400
    [screen_session_fuzz]=400)
declare -A seeds=([scan_fuzz]=scan [key_decoder_fuzz]=keys [plain_session_fuzz]=plain
    [screen_session_fuzz]=screen)
pids=()
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
    (
        cd "$build"
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
            "$build/fuzz/$target" "$corpus" "$root/fuzz/corpus/${seeds[$target]}" \
            -max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=60 \
            -rss_limit_mb=2048 -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
            >"$build/$target.log" 2>&1
    ) &
    pids+=("$!:$target")
done

failed=0
for entry in "${pids[@]}"; do
    pid=${entry%%:*}
    target=${entry#*:}
    if wait "$pid"; then
        echo "fuzz: $target: no fault in ${seconds}s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" | grep -o '[0-9]*$' || echo '?') runs)"
    else
        failed=1
        echo "fuzz: $target FOUND A FAULT; log $build/$target.log:"
        grep -E 'ERROR|SUMMARY|runtime error|Test unit written|timeout' "$build/$target.log" | head -n 20
    fi
done
exit "$failed"

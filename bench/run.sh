#!/usr/bin/env bash
# Times the programs on the longest reports they write and prints the figures side by side:
#   1. a fixed-principal schedule of 999,999 rows written to korva.prn by korvascr (driven by a
#      piped script of keys) against korva_bench_reference, which writes the same bytes with
#      the C library's formatted output, with std::to_chars, with {fmt}'s compiled formats and
#      with korva's prepared format, and against the floor: the same bytes written with 64 KiB
#      write() calls; the files are compared byte for byte, and korvascr's peak memory is taken.
#      The rate (.1 unless KORVA_BENCH_RATE says otherwise) gives rows with exact ties;
#   2. the same schedule on the monitor of a real terminal (tmux, 80 x 25) against the same
#      schedule to korva.prn in that terminal, from the schedule answer to the closing pause;
#   3. the time per schedule row for 1,000, 100,000 and 1,000,000 rows;
#   4. the time from start to the drawn title screen, against starting `true`.
# Targets: within 4 times the write floor for the file and faster than the std::to_chars and
# {fmt} writers, 1.5 times the file case for the monitor, a flat time per row, peak memory
# under 8 MiB. Nothing here fails on a missed target; the
# figures are for people to read.
#
# usage: bench/run.sh [BUILD_DIR]     (a build with -DKORVA_BENCH=ON; `make bench` makes one)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-bench}" && pwd)
korvascr=$build/screen/korvascr
korva=$build/plain/korva
reference=$build/bench/korva_bench_reference
start_timer=$build/bench/korva_bench_start
micro=$build/bench/korva_micro_bench
runs=${KORVA_BENCH_RUNS:-3}
rate=${KORVA_BENCH_RATE:-.1}
for program in "$korvascr" "$korva" "$reference" "$start_timer"; do
    [ -x "$program" ] || { echo "bench: $program is missing; build with -DKORVA_BENCH=ON" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korva-bench.XXXXXX")
tmux_socket="korva-bench-$$"
cleanup() {
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $* }"; }

# The keys of one fixed-principal session of korvascr: title, choice 4, name, amount, rate,
# principal payment, output answer, schedule answer, the closing pause, and leave.
session_keys() {  # amount principal output schedule
    printf '\n4\nBench\n%s\n%s\n%s\n%s\n%s\n\nN\n' "$1" "$rate" "$2" "$3" "$4"
}

# Runs korvascr in $work/$1 on a piped script; sets seconds and rss_kib (best of $runs).
time_korvascr() {  # dir amount principal schedule
    local dir=$work/$1 best="" rss=0 t0 t1 elapsed
    mkdir -p "$dir"
    for _ in $(seq "$runs"); do
        rm -f "$dir/korva.prn"
        t0=$(now)
        (cd "$dir" && session_keys "$2" "$3" D "$4" |
            /usr/bin/time -f %M -o "$dir/rss" "$korvascr" >/dev/null 2>"$dir/stderr")
        t1=$(now)
        elapsed=$(calc "$t1 - $t0")
        if [ -z "$best" ] || awk "BEGIN { exit !($elapsed < $best) }"; then best=$elapsed; fi
        rss=$(( $(tail -n 1 "$dir/rss") > rss ? $(tail -n 1 "$dir/rss") : rss ))
    done
    [ -s "$dir/korva.prn" ] || { echo "bench: korvascr wrote no korva.prn in $dir" >&2; cat "$dir/stderr" >&2; exit 1; }
    seconds=$best
    rss_kib=$rss
}

time_reference() {  # writer file amount principal
    local best="" t0 t1 elapsed
    for _ in $(seq "$runs"); do
        t0=$(now)
        /usr/bin/time -f %M -o "$work/reference.rss" "$reference" --with="$1" "$2" "$3" "$rate" "$4" Bench
        t1=$(now)
        elapsed=$(calc "$t1 - $t0")
        if [ -z "$best" ] || awk "BEGIN { exit !($elapsed < $best) }"; then best=$elapsed; fi
    done
    seconds=$best
    rss_kib=$(tail -n 1 "$work/reference.rss")
}

# Whether file $1 holds the bytes of the C stdio reference; prints the verdict.
same_as_reference() {
    if cmp -s "$1" "$work/reference.prn"; then
        echo "identical"
    else
        echo "DIFFERS: $(cmp "$1" "$work/reference.prn" 2>&1 | head -n 1)"
    fi
}

echo "== 1. 999,999-row fixed-principal schedule to korva.prn (rate $rate, best of $runs)"
time_korvascr big 999999 1 Y
scr_seconds=$seconds scr_rss=$rss_kib
time_reference stdio "$work/reference.prn" 999999 1
ref_seconds=$seconds ref_rss=$rss_kib
printf '   korvascr            %8.3f s   peak RSS %6d KiB (%.2f MiB; target < 8 MiB)   %s\n' \
    "$scr_seconds" "$scr_rss" "$(calc "$scr_rss / 1024")" "$(same_as_reference "$work/big/korva.prn")"
printf '   C stdio reference   %8.3f s   peak RSS %6d KiB\n' "$ref_seconds" "$ref_rss"
declare -A writer_seconds
for writer in to_chars fmt prepared; do
    time_reference "$writer" "$work/$writer.prn" 999999 1
    writer_seconds[$writer]=$seconds
    printf '   %-19s %8.3f s   peak RSS %6d KiB   %s\n' "$writer loop" "$seconds" "$rss_kib" \
        "$(same_as_reference "$work/$writer.prn")"
    rm -f "$work/$writer.prn"
done
floor_seconds=""
for _ in $(seq "$runs"); do
    elapsed=$("$reference" --with=floor "$work/reference.prn" "$work/floor.prn")
    if [ -z "$floor_seconds" ] || awk "BEGIN { exit !($elapsed < $floor_seconds) }"; then
        floor_seconds=$elapsed
    fi
done
rm -f "$work/floor.prn"
printf '   64 KiB write()s     %8.3f s   (%s bytes, the floor)\n' "$floor_seconds" \
    "$(stat -c %s "$work/reference.prn")"
printf '   ratio korvascr / floor: %s (target <= 4)\n' "$(calc "$scr_seconds / $floor_seconds")"
printf '   ratio korvascr / to_chars loop: %s, / {fmt} loop: %s (targets < 1)\n' \
    "$(calc "$scr_seconds / ${writer_seconds[to_chars]}")" "$(calc "$scr_seconds / ${writer_seconds[fmt]}")"
printf '   ratio prepared loop / to_chars loop: %s, / {fmt} loop: %s, / floor: %s\n' \
    "$(calc "${writer_seconds[prepared]} / ${writer_seconds[to_chars]}")" \
    "$(calc "${writer_seconds[prepared]} / ${writer_seconds[fmt]}")" \
    "$(calc "${writer_seconds[prepared]} / $floor_seconds")"
printf '   ratio korvascr / C stdio reference: %s\n' "$(calc "$scr_seconds / $ref_seconds")"

echo "== 2. the same schedule in a real terminal (tmux 80x25), schedule answer to closing pause"
# Waits up to $2 seconds for text $1 on the pane; returns 1 if it never came.
pane_has() { tmux -L "$tmux_socket" capture-pane -p -t bench 2>/dev/null | grep -qF -- "$1"; }
wait_for() {
    local deadline
    deadline=$(calc "$(now) + $2")
    until pane_has "$1"; do
        awk "BEGIN { exit !($(now) > $deadline) }" && return 1
        sleep 0.01
    done
}
keys() { tmux -L "$tmux_socket" send-keys -t bench "$@"; }
tmux_schedule() {  # output-answer; sets seconds and rss_kib
    local dir=$work/tmux-$1 t0 t1
    mkdir -p "$dir"
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
    tmux -L "$tmux_socket" -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$dir" \
        "/usr/bin/time -f %M -o '$dir/rss' '$korvascr'; sleep 600"
    tmux -L "$tmux_socket" set-option -t bench status off >/dev/null
    sleep 0.3
    keys Enter
    wait_for "Please Enter Your Selection" 5 || { keys Enter; wait_for "Please Enter Your Selection" 5; }
    keys 4 Enter
    wait_for "Who is this Report Prepared for?" 5
    keys Bench Enter
    wait_for "Enter Loan Amount:" 5
    keys 999999 Enter
    wait_for "Enter Interest Rate:" 5
    keys "$rate" Enter
    wait_for "Enter the Principal Payment:" 5
    keys 1 Enter
    wait_for "Printer, Disk File or Monitor" 5
    keys "$1" Enter
    wait_for "Complete Amortization Schedule" 5
    t0=$(now)
    keys Y Enter
    wait_for "PRESS RETURN TO CONTINUE" 300
    t1=$(now)
    keys Enter
    wait_for "return to the main menu" 5
    keys N Enter
    local deadline
    deadline=$(calc "$(now) + 10")
    until [ -s "$dir/rss" ]; do
        awk "BEGIN { exit !($(now) > $deadline) }" && break
        sleep 0.05
    done
    seconds=$(calc "$t1 - $t0")
    rss_kib=$(tail -n 1 "$dir/rss" 2>/dev/null || echo 0)
}
tmux_schedule D
file_seconds=$seconds file_rss=$rss_kib
tmux_schedule M
monitor_seconds=$seconds monitor_rss=$rss_kib
printf '   to korva.prn        %8.3f s   peak RSS %6d KiB\n' "$file_seconds" "$file_rss"
printf '   to the monitor      %8.3f s   peak RSS %6d KiB\n' "$monitor_seconds" "$monitor_rss"
printf '   ratio monitor / korva.prn: %s (target <= 1.5)\n' "$(calc "$monitor_seconds / $file_seconds")"
tmux -L "$tmux_socket" kill-server 2>/dev/null || true

echo "== 3. time per schedule row, korva.prn (session time less the same session without schedule)"
time_korvascr none 999999 1 N
base_seconds=$seconds
printf '   session without schedule %8.3f s\n' "$base_seconds"
for case in "1000 1000 1" "100000 100000 1" "1000000 500000 .5"; do
    set -- $case
    time_korvascr "rows-$1" "$2" "$3" Y
    printf '   %8d rows  %8.3f s   %7.1f ns per row   peak RSS %6d KiB\n' "$1" "$seconds" \
        "$(calc "($seconds - $base_seconds) * 1e9 / $1")" "$rss_kib"
done

echo "== 4. start to the drawn title screen on an 80x25 pseudo-terminal (median and best of 21, ms)"
read -r true_median true_best < <("$start_timer" 21 "" true)
read -r plain_median plain_best < <("$start_timer" 21 "Press ENTER to start" "$korva")
read -r screen_median screen_best < <("$start_timer" 21 "${KORVA_TITLE_MARKER:-Press ENTER to start}" "$korvascr")
printf '   true       %7.3f  %7.3f\n' "$true_median" "$true_best"
printf '   korva      %7.3f  %7.3f   %s x true\n' "$plain_median" "$plain_best" "$(calc "$plain_median / $true_median")"
printf '   korvascr   %7.3f  %7.3f   %s x true\n' "$screen_median" "$screen_best" "$(calc "$screen_median / $true_median")"

if [ -x "$micro" ]; then
    echo "== 5. micro-benchmarks"
    "$micro" --benchmark_min_time=0.2
fi

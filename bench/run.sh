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
#   3. korva printing the same schedule through a stub lp (`cat > /dev/null` first on PATH),
#      against korvascr's korva.prn case of 1.;
#   4. the time per schedule row for schedules of 1,000 to 10,000,000 rows;
#   5. the time from start to the drawn title screen, against starting `true`, for both
#      programs as built and for their twins linked the other way, all taking turns in one run;
#   6. the peak memory of every run of the programs above.
# Targets: within 4 times the write floor for the file and faster than the std::to_chars and
# {fmt} writers, 1.5 times the file case for the monitor, 1.2 times it for the printer, 1.3
# times `true` for the start, a flat time per row, peak memory under 8 MiB throughout. Nothing
# here fails on a missed target; the figures are for people to read.
#
# usage: bench/run.sh [BUILD_DIR]     (a build with -DKORVA_BENCH=ON; `make bench` makes one)
#   KORVA_BENCH_RUNS (3), KORVA_BENCH_RATE (.1), KORVA_BENCH_BASELINE (a korva.prn of an
#   earlier build to compare 1.'s file with), KORVA_BENCH_START_ROUNDS (301, for 5.)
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
# One tmux server for each terminal run: a server just told to end may still be going when the
# next run starts, and a new session would meet it on its way out.
tmux_sockets=()
cleanup() {
    for socket in "${tmux_sockets[@]}"; do
        tmux -L "$socket" kill-server 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The largest peak memory of any run of the programs, in KiB, and which run it was.
peak_rss=0 peak_run=""
note_rss() {  # kib run
    if [ "$1" -gt "$peak_rss" ]; then peak_rss=$1 peak_run=$2; fi
}

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $* }"; }

# The keys of one fixed-principal session of korvascr: title, choice 4, name, amount, rate,
# principal payment, output answer, schedule answer, the closing pause, and leave.
session_keys() {  # amount principal output schedule
    printf '\n4\nBench\n%s\n%s\n%s\n%s\n%s\n\nN\n' "$1" "$rate" "$2" "$3" "$4"
}

# Runs korvascr in $work/$1 on a piped script; sets seconds and rss_kib (best of $runs).
time_korvascr() {  # dir amount principal schedule [runs]
    local dir=$work/$1 best="" rss=0 t0 t1 elapsed
    mkdir -p "$dir"
    for _ in $(seq "${5:-$runs}"); do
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
    note_rss "$rss" "korvascr, $1"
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
# A korva.prn kept from an earlier build (the same terms, the same day) must be the same bytes.
if [ -n "${KORVA_BENCH_BASELINE:-}" ]; then
    if cmp -s "$work/big/korva.prn" "$KORVA_BENCH_BASELINE"; then
        echo "   korva.prn identical to $KORVA_BENCH_BASELINE"
    else
        echo "   korva.prn DIFFERS from $KORVA_BENCH_BASELINE: $(cmp "$work/big/korva.prn" "$KORVA_BENCH_BASELINE" 2>&1 | head -n 1)"
    fi
fi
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

echo "== 2. the same schedule in a real terminal (tmux 80x25), schedule answer to closing pause (best of $runs)"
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
tmux_schedule_once() {  # output-answer run; sets seconds and rss_kib
    local dir=$work/tmux-$1-$2 t0 t1
    mkdir -p "$dir"
    tmux_socket="korva-bench-$$-$1-$2"
    tmux_sockets+=("$tmux_socket")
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
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
    seconds=$(calc "$t1 - $t0")
    rss_kib=$(tail -n 1 "$dir/rss" 2>/dev/null || echo 0)
    note_rss "$rss_kib" "korvascr in tmux, answer $1"
}
tmux_schedule() {  # output-answer; best of $runs
    local best="" rss=0 run
    for run in $(seq "$runs"); do
        tmux_schedule_once "$1" "$run"
        if [ -z "$best" ] || awk "BEGIN { exit !($seconds < $best) }"; then best=$seconds; fi
        rss=$(( rss_kib > rss ? rss_kib : rss ))
    done
    seconds=$best rss_kib=$rss
}
tmux_schedule D
file_seconds=$seconds file_rss=$rss_kib
tmux_schedule M
monitor_seconds=$seconds monitor_rss=$rss_kib
printf '   to korva.prn        %8.3f s   peak RSS %6d KiB\n' "$file_seconds" "$file_rss"
printf '   to the monitor      %8.3f s   peak RSS %6d KiB\n' "$monitor_seconds" "$monitor_rss"
printf '   ratio monitor / korva.prn: %s (target <= 1.5)\n' "$(calc "$monitor_seconds / $file_seconds")"

echo "== 3. korva printing the same schedule through a stub lp (cat > /dev/null), best of $runs"
# korva's keys: title, choice 4, name, amount, rate, principal payment, the printer answer, the
# schedule answer, the closing pause, and leave.
mkdir -p "$work/lp"
printf '#!/bin/sh\nexec cat > /dev/null\n' > "$work/lp/lp"
chmod +x "$work/lp/lp"
best="" rss=0
for _ in $(seq "$runs"); do
    t0=$(now)
    printf '\n4\nBench\n999999\n%s\n1\nY\nY\n\nN\n' "$rate" |
        PATH="$work/lp:$PATH" /usr/bin/time -f %M -o "$work/lp/rss" "$korva" >/dev/null 2>"$work/lp/stderr"
    t1=$(now)
    elapsed=$(calc "$t1 - $t0")
    if [ -z "$best" ] || awk "BEGIN { exit !($elapsed < $best) }"; then best=$elapsed; fi
    rss=$(( $(tail -n 1 "$work/lp/rss") > rss ? $(tail -n 1 "$work/lp/rss") : rss ))
done
note_rss "$rss" "korva to lp"
printf '   korva to lp         %8.3f s   peak RSS %6d KiB\n' "$best" "$rss"
printf '   korvascr korva.prn  %8.3f s   (from 1.)\n' "$scr_seconds"
printf '   ratio korva to lp / korvascr korva.prn: %s (target <= 1.2)\n' "$(calc "$best / $scr_seconds")"

echo "== 4. time per schedule row, korva.prn, best of $runs"
# Short schedules take too little time to time one at a time, so each size is written as many
# times as makes about a million rows, all in one session, and timed against the same session
# answering no to each schedule: the difference is the schedules' own time.
repeated_keys() {  # amount principal schedule reports
    local k
    printf '\n'
    for k in $(seq "$4"); do
        [ "$k" -gt 1 ] && printf 'Y\n'  # back to the main menu
        printf '4\nBench\n%s\n%s\n%s\nD\n%s\n' "$1" "$rate" "$2" "$3"
        [ "$3" = Y ] && printf '\n'  # the closing pause of a schedule
    done
    printf 'N\n'
}
time_repeated() {  # dir amount principal schedule reports; sets seconds
    local dir=$work/$1 best="" rss=0 t0 t1 elapsed
    mkdir -p "$dir"
    repeated_keys "$2" "$3" "$4" "$5" > "$dir/keys"
    for _ in $(seq "$runs"); do
        rm -f "$dir/korva.prn"
        t0=$(now)
        (cd "$dir" && /usr/bin/time -f %M -o "$dir/rss" "$korvascr" < "$dir/keys" >/dev/null 2>"$dir/stderr")
        t1=$(now)
        elapsed=$(calc "$t1 - $t0")
        if [ -z "$best" ] || awk "BEGIN { exit !($elapsed < $best) }"; then best=$elapsed; fi
        rss=$(( $(tail -n 1 "$dir/rss") > rss ? $(tail -n 1 "$dir/rss") : rss ))
    done
    seconds=$best
    note_rss "$rss" "korvascr, $1"
    rm -f "$dir/korva.prn"
}
printf '   %10s %8s %10s %10s %12s\n' rows reports "with (s)" "without" "ns per row"
for case in "1000 1000 1 1000" "10000 10000 1 100" "100000 100000 1 10" "999999 999999 1 1" \
            "9999990 999999 .1 1"; do
    set -- $case
    time_repeated "rows-$1" "$2" "$3" Y "$4"
    with=$seconds
    time_repeated "rows-$1-none" "$2" "$3" N "$4"
    printf '   %10d %8d %10.3f %10.3f %12.1f\n' "$1" "$4" "$with" "$seconds" \
        "$(calc "($with - $seconds) * 1e9 / ($1 * $4)")"
done

start_rounds=${KORVA_BENCH_START_ROUNDS:-301}
echo "== 5. start to the drawn title screen on an 80x25 pseudo-terminal, ms ($start_rounds rounds, interleaved)"
# Each program as built, and its twin linked the other way (dynamically, unless the build is
# dynamic), for reference; the hang-up column is the time from closing the terminal to the end.
# Each is timed from a copy, as installed programs are copies: a file just written by the linker
# starts measurably slower than a copy of it, which would tilt the comparison.
title_marker=${KORVA_TITLE_MARKER:-Press ENTER to start}
mkdir -p "$work/start"
start_programs=(true "" "$(type -P true)")
for program in korva korvascr; do
    case $program in korva) binary=$korva ;; *) binary=$korvascr ;; esac
    for twin in "" _dynamic _static; do
        [ -x "$binary$twin" ] || continue
        cp "$binary$twin" "$work/start/$program$twin"
        label=$program${twin:+, ${twin#_}}
        start_programs+=("$label" "$title_marker" "$work/start/$program$twin")
    done
done
"$start_timer" "$start_rounds" 1.3 "${start_programs[@]}"

echo "== 6. peak memory"
printf '   largest peak RSS of all runs above: %d KiB (%.2f MiB; target < 8 MiB), %s\n' \
    "$peak_rss" "$(calc "$peak_rss / 1024")" "$peak_run"

if [ -x "$micro" ]; then
    echo "== 7. micro-benchmarks"
    "$micro" --benchmark_min_time=0.2
fi

#!/usr/bin/env bash
# Times the programs on the longest reports they write and prints the figures side by side.
# Every time is of a whole process (or, in a terminal, of the report from its answer to its
# closing pause), taken from outside in the same way for each side of a ratio, and every figure
# is the median of rounds in which the sides take turns, so that the load of the machine falls
# on all of them alike:
#   1. a fixed-principal schedule of 999,999 rows written to korva.prn by korvascr (driven by a
#      piped script of keys) against three floors, processes that only write as many bytes:
#      the honest floor, korva_bench_floor, a small static C program on korvascr's own kernel
#      path (the whole size taken on the disk ahead, 256 KiB write() calls from one piece made
#      beforehand, in korvascr's folder), the floor every writer of that file stands on; and
#      for reference the C++ floor in 64 KiB write() calls with no room taken, and the C++ floor
#      writing as korvascr's channel writes (256 KiB pieces, room taken ahead in steps); and
#      korvascr replacing a korva.prn of the same report (the earlier report kept safe: the new
#      one's data on the disk before it takes the name) against korvascr writing it new; and
#      korva printing the same schedule through a stub lp (`cat > /dev/null` first on PATH);
#      and a trial writer of the same bytes that forms rows in threads while others' are
#      written (korva_bench_reference --with=overlap, korva's prepared format);
#      then, in rounds of their own, against korva_bench_reference writing the same bytes with
#      the C library's formatted output, std::to_chars, {fmt}'s compiled formats and korva's
#      prepared format. The files are compared byte for byte. The rate (.1 unless
#      KORVA_BENCH_RATE says otherwise) gives rows with exact ties;
#   2. the same schedule on the monitor against the same schedule to korva.prn, written new and
#      replacing the one before, all on an 80 x 25 pseudo-terminal whose other end only drains
#      what comes (korva_bench_screen), each answer typed as soon as its question is drawn, timed
#      from the start to the text of the closing pause;
#   3. the time from a signal (SIGTERM) and from a typed Ctrl-C to the end of korvascr in the
#      middle of a 9,999,990-row schedule to korva.prn;
#   4. the time per schedule row for schedules of 1,000 to 10,000,000 rows;
#   5. the time from start to the drawn title screen, against starting `true`, for both
#      programs as built and for their twins linked the other way, all taking turns in one run;
#   6. the peak memory of every run of the programs above.
# Targets: korvascr within 1.6 times the honest floor, replacing korva.prn within 1.1 times
# writing it new, korva through the stub lp within 1.2 times
# korvascr, the monitor within 1.1 times the file, the end within 0.03 s of a signal or Ctrl-C,
# a flat time per row, 1.2 times `true` for the start, peak memory under 8 MiB throughout.
# Nothing here fails on a missed target; the figures are for people to read.
#
# usage: bench/run.sh [BUILD_DIR]     (a build with -DKORVA_BENCH=ON; `make bench` makes one)
#   KORVA_BENCH_ROUNDS (15, for 1.), KORVA_BENCH_RUNS (5, for 2. to 4.), KORVA_BENCH_RATE (.1),
#   KORVA_BENCH_BASELINE (a korva.prn of an earlier build to compare 1.'s file with),
#   KORVA_BENCH_START_ROUNDS (301, for 5.)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-bench}" && pwd)
korvascr=$build/screen/korvascr
korva=$build/plain/korva
reference=$build/bench/korva_bench_reference
start_timer=$build/bench/korva_bench_start
rounds_timer=$build/bench/korva_bench_rounds
floor=$build/bench/korva_bench_floor
screen_timer=$build/bench/korva_bench_screen
micro=$build/bench/korva_micro_bench
rounds=${KORVA_BENCH_ROUNDS:-15}
runs=${KORVA_BENCH_RUNS:-5}
rate=${KORVA_BENCH_RATE:-.1}
for program in "$korvascr" "$korva" "$reference" "$start_timer" "$rounds_timer" "$floor" \
               "$screen_timer"; do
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
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# The keys of one fixed-principal session of korvascr: title, choice 4, name, amount, rate,
# principal payment, output answer, schedule answer, the closing pause, and leave.
session_keys() {  # amount principal output schedule
    printf '\n4\nBench\n%s\n%s\n%s\n%s\n%s\n\nN\n' "$1" "$rate" "$2" "$3" "$4"
}
# korva's keys: title, choice 4, name, amount, rate, principal payment, the printer answer,
# the schedule answer, the closing pause, and leave.
korva_keys() {  # amount principal
    printf '\n4\nBench\n%s\n%s\n%s\nY\nY\n\nN\n' "$1" "$rate" "$2"
}

# Runs korva_bench_rounds on the commands given (NAME DIR STDIN REMOVE PATH_PREFIX PROGRAM ARGS
# ;...) and sets, for each NAME, wall[NAME], user[NAME], system[NAME] and rss[NAME].
declare -A wall user system rss
timed_rounds() {  # rounds command...
    local name w u s r
    while read -r name w u s r; do
        wall[$name]=$w user[$name]=$u system[$name]=$s rss[$name]=$r
    done < <("$rounds_timer" "$@")
}

# Whether file $1 holds the bytes of the C stdio reference; prints the verdict.
same_as_reference() {
    if cmp -s "$1" "$work/reference.prn"; then
        echo "identical"
    else
        echo "DIFFERS: $(cmp "$1" "$work/reference.prn" 2>&1 | head -n 1)"
    fi
}

figure() {  # label name [note]
    printf '   %-24s %7.1f ms  user %6.1f  sys %6.1f   peak RSS %6d KiB   %s\n' "$1" \
        "$(calc "${wall[$2]} * 1000")" "$(calc "${user[$2]} * 1000")" \
        "$(calc "${system[$2]} * 1000")" "${rss[$2]}" "${3:-}"
}

echo "== 1. 999,999-row fixed-principal schedule to korva.prn (rate $rate; medians of $rounds interleaved rounds)"
mkdir -p "$work/big" "$work/replace" "$work/floor" "$work/lp" "$work/writers"
session_keys 999999 1 D Y > "$work/big/keys"
# The report replaced in every round, the first one's included.
(cd "$work/replace" && "$korvascr" < "$work/big/keys" > /dev/null 2>&1)
korva_keys 999999 1 > "$work/lp/keys"
printf '#!/bin/sh\nexec cat > /dev/null\n' > "$work/lp/lp"
chmod +x "$work/lp/lp"
"$reference" --with=stdio "$work/reference.prn" 999999 "$rate" 1 Bench
timed_rounds "$rounds" \
    floor_honest "$work/big" - "$work/big/floor.prn" - "$floor" "$work/reference.prn" "$work/big/floor.prn" \; \
    floor "$work/floor" - "$work/floor/out.prn" - "$reference" --with=floor "$work/reference.prn" "$work/floor/out.prn" \; \
    floor_ahead "$work/floor" - "$work/floor/out.prn" - "$reference" --with=floor-ahead "$work/reference.prn" "$work/floor/out.prn" \; \
    korvascr "$work/big" "$work/big/keys" "$work/big/korva.prn" - "$korvascr" \; \
    replacing "$work/replace" "$work/big/keys" - - "$korvascr" \; \
    korva_lp "$work/lp" "$work/lp/keys" - "$work/lp" "$korva" \; \
    overlap "$work/big" - "$work/big/overlap.prn" - "$reference" --with=overlap "$work/big/overlap.prn" 999999 "$rate" 1 Bench
overlap_same=$(same_as_reference "$work/big/overlap.prn")
rm -f "$work/big/overlap.prn"
rm -f "$work/floor/out.prn" "$work/big/floor.prn"
note_rss "${rss[korvascr]}" "korvascr, 999,999 rows to korva.prn"
note_rss "${rss[replacing]}" "korvascr, 999,999 rows replacing korva.prn"
note_rss "${rss[korva_lp]}" "korva, 999,999 rows to lp"
figure "honest floor" floor_honest "(static C: whole size taken ahead, 256 KiB writes)"
figure "floor (64 KiB writes)" floor "($(stat -c %s "$work/reference.prn") bytes)"
figure "floor as korvascr writes" floor_ahead "(256 KiB writes, room taken ahead in steps)"
figure "korvascr" korvascr "$(same_as_reference "$work/big/korva.prn")"
figure "korvascr replacing it" replacing "$(same_as_reference "$work/replace/korva.prn")"
figure "korva to a stub lp" korva_lp
printf '   ratio korvascr / honest floor: %s (target <= 1.6)\n' "$(calc "${wall[korvascr]} / ${wall[floor_honest]}")"
printf '   ratio korvascr / floor of 64 KiB writes: %s, / floor with its own writes: %s\n' \
    "$(calc "${wall[korvascr]} / ${wall[floor]}")" "$(calc "${wall[korvascr]} / ${wall[floor_ahead]}")"
printf '   ratio korvascr replacing korva.prn / writing it new: %s (target <= 1.1)\n' \
    "$(calc "${wall[replacing]} / ${wall[korvascr]}")"
printf '   ratio korva to lp / korvascr: %s (target <= 1.2), korva to lp / floor: %s\n' \
    "$(calc "${wall[korva_lp]} / ${wall[korvascr]}")" "$(calc "${wall[korva_lp]} / ${wall[floor]}")"
figure "trial: overlapped writer" overlap "$overlap_same"
printf '   ratio of the trial (forming overlapped with writing, 3 threads) / honest floor: %s\n' \
    "$(calc "${wall[overlap]} / ${wall[floor_honest]}")"
# A korva.prn kept from an earlier build (the same terms, the same day) must be the same bytes.
if [ -n "${KORVA_BENCH_BASELINE:-}" ]; then
    if cmp -s "$work/big/korva.prn" "$KORVA_BENCH_BASELINE"; then
        echo "   korva.prn identical to $KORVA_BENCH_BASELINE"
    else
        echo "   korva.prn DIFFERS from $KORVA_BENCH_BASELINE: $(cmp "$work/big/korva.prn" "$KORVA_BENCH_BASELINE" 2>&1 | head -n 1)"
    fi
fi
echo "   the same report by other writers (medians of $runs interleaved rounds with korvascr):"
writer_commands=(korvascr "$work/big" "$work/big/keys" "$work/big/korva.prn" - "$korvascr")
for writer in stdio to_chars fmt prepared; do
    writer_commands+=(\; "$writer" "$work/writers" - "$work/writers/$writer.prn" - "$reference"
                      --with="$writer" "$work/writers/$writer.prn" 999999 "$rate" 1 Bench)
done
timed_rounds "$runs" "${writer_commands[@]}"
figure "korvascr" korvascr
for writer in stdio to_chars fmt prepared; do
    figure "$writer loop" "$writer" "$(same_as_reference "$work/writers/$writer.prn")"
    rm -f "$work/writers/$writer.prn"
done
printf '   ratio korvascr / to_chars loop: %s, / {fmt} loop: %s, / C stdio: %s\n' \
    "$(calc "${wall[korvascr]} / ${wall[to_chars]}")" "$(calc "${wall[korvascr]} / ${wall[fmt]}")" \
    "$(calc "${wall[korvascr]} / ${wall[stdio]}")"
printf '   ratio prepared loop / korvascr: %s\n' "$(calc "${wall[prepared]} / ${wall[korvascr]}")"

echo "== 2. the same schedule on an 80x25 pseudo-terminal drained as it comes, start to the closing pause (medians of $runs interleaved rounds)"
# Each answer is typed as soon as its question is drawn; the texts are looked for in what the
# program draws, where only a row's changed cells come, so each is a part that is drawn whole.
screen_script() {  # output-answer
    printf '%s\t%s\n' "Press ENTER to start" "" "Please Enter Your Selection" 4 \
        "Who is this Report Prepared for?" Bench "Loan Amount:" 999999 "Interest Rate:" "$rate" \
        "Principal Payment:" 1 "Printer, Disk File or Monitor" "$1" \
        "Complete Amortization Schedule" Y "PRESS RETURN TO CONTINUE" "!" "main menu" N
}
mkdir -p "$work/screen/file" "$work/screen/replace" "$work/screen/monitor"
screen_script D > "$work/screen/file.steps"
screen_script M > "$work/screen/monitor.steps"
cp "$work/replace/korva.prn" "$work/screen/replace/korva.prn"
declare -A screen_seconds screen_rss
while read -r name seconds kib; do
    screen_seconds[$name]=$seconds screen_rss[$name]=$kib
done < <("$screen_timer" "$runs" "$korvascr" \
             file "$work/screen/file" "$work/screen/file.steps" "$work/screen/file/korva.prn" \
             replacing "$work/screen/replace" "$work/screen/file.steps" - \
             monitor "$work/screen/monitor" "$work/screen/monitor.steps" -)
note_rss "${screen_rss[file]}" "korvascr on a pseudo-terminal, to korva.prn"
note_rss "${screen_rss[replacing]}" "korvascr on a pseudo-terminal, replacing korva.prn"
note_rss "${screen_rss[monitor]}" "korvascr on a pseudo-terminal, to the monitor"
printf '   to korva.prn, new   %8.1f ms  peak RSS %6d KiB\n' "$(calc "${screen_seconds[file]} * 1000")" "${screen_rss[file]}"
printf '   replacing korva.prn %8.1f ms  peak RSS %6d KiB\n' "$(calc "${screen_seconds[replacing]} * 1000")" "${screen_rss[replacing]}"
printf '   to the monitor      %8.1f ms  peak RSS %6d KiB\n' "$(calc "${screen_seconds[monitor]} * 1000")" "${screen_rss[monitor]}"
printf '   ratio monitor / korva.prn new: %s (target <= 1.1), replacing / new: %s (target <= 1.1)\n' \
    "$(calc "${screen_seconds[monitor]} / ${screen_seconds[file]}")" \
    "$(calc "${screen_seconds[replacing]} / ${screen_seconds[file]}")"
rm -rf "$work/screen"

echo "== 3. the end of a 9,999,990-row schedule to korva.prn on a signal and on Ctrl-C ($runs runs each)"
# Well into the report (20 MB of korva.prn written), SIGTERM is sent or Ctrl-C typed, and the
# time until the process is gone is taken; the largest of the runs is shown.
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
# Starts korvascr alone in a new 80x25 tmux session in $1 (a fresh socket for each run) and
# answers its questions up to the schedule question of a fixed-principal note of $2, principal
# payment $3, output answer $4.
tmux_start() {  # dir amount principal output
    mkdir -p "$1"
    tmux_socket="korva-bench-$$-${#tmux_sockets[@]}"
    tmux_sockets+=("$tmux_socket")
    tmux -L "$tmux_socket" -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$1" \
        "/usr/bin/time -f %M -o '$1/rss' '$korvascr'; sleep 600"
    tmux -L "$tmux_socket" set-option -t bench status off >/dev/null
    wait_for "Press ENTER to start" 5
    keys Enter
    wait_for "Please Enter Your Selection" 5
    keys 4 Enter
    wait_for "Who is this Report Prepared for?" 5
    keys Bench Enter
    wait_for "Enter Loan Amount:" 5
    keys "$2" Enter
    wait_for "Enter Interest Rate:" 5
    keys "$rate" Enter
    wait_for "Enter the Principal Payment:" 5
    keys "$3" Enter
    wait_for "Printer, Disk File or Monitor" 5
    keys "$4" Enter
    wait_for "Complete Amortization Schedule" 5
}
ending_once() {  # how (term or ctrl-c) run; sets seconds
    local dir=$work/ending-$1-$2 pid deadline t0
    tmux_start "$dir" 999999 .1 D
    keys Y Enter
    deadline=$(calc "$(now) + 60")
    # The report's file is the largest in the folder, whatever name it has while it is written.
    until largest=$(stat -c %s "$dir"/* 2>/dev/null | sort -n | tail -n 1) && [ "${largest:-0}" -gt 20000000 ]; do
        awk "BEGIN { exit !($(now) > $deadline) }" && { echo "bench: the report did not start" >&2; exit 1; }
        sleep 0.01
    done
    # The pane's shell runs /usr/bin/time, which runs korvascr.
    pid=$(pgrep -x korvascr -P "$(pgrep -x time -P "$(tmux -L "$tmux_socket" display-message -p -t bench '#{pane_pid}')")")
    t0=$(now)
    if [ "$1" = term ]; then kill -TERM "$pid"; else keys C-c; fi
    while kill -0 "$pid" 2>/dev/null; do sleep 0.002; done
    seconds=$(calc "$(now) - $t0")
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
    rm -rf "$dir"
}
for how in term ctrl-c; do
    worst=0
    for run in $(seq "$runs"); do
        ending_once "$how" "$run"
        worst=$(awk "BEGIN { print ($seconds > $worst ? $seconds : $worst) }")
    done
    printf '   %-8s the process gone after at most %6.3f s (target < 0.03)\n' "$how:" "$worst"
done

echo "== 4. time per schedule row, korva.prn (medians of $runs interleaved rounds)"
# Short schedules take too little time to time one at a time, so each size is written as many
# times as makes about a million rows, all in one session, and timed against the same session
# answering no to each schedule: the difference is the schedules' own time, as the user waits
# for it (wall) and as the processor spends it (user and system CPU time). Every report of a
# session empties korva.prn and writes it again, so the short sizes also pay for emptying the
# file the report before wrote (1,000 times for the 1,000-row reports): that is in their
# figures, and on a loaded machine the file system's time for it varies more than the rows
# take, which the wall figure shows and the CPU figure much less.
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
printf '   %10s %8s %10s %10s %14s %14s\n' rows reports "with (s)" "without" "ns/row, wall" \
    "ns/row, CPU"
for case in "1000 1000 1 1000" "10000 10000 1 100" "100000 100000 1 10" "999999 999999 1 1" \
            "9999990 999999 .1 1"; do
    set -- $case
    dir=$work/rows-$1
    mkdir -p "$dir/with" "$dir/without"
    repeated_keys "$2" "$3" Y "$4" > "$dir/with/keys"
    repeated_keys "$2" "$3" N "$4" > "$dir/without/keys"
    timed_rounds "$runs" \
        with "$dir/with" "$dir/with/keys" "$dir/with/korva.prn" - "$korvascr" \; \
        without "$dir/without" "$dir/without/keys" "$dir/without/korva.prn" - "$korvascr"
    note_rss "${rss[with]}" "korvascr, $4 reports of $1 rows"
    printf '   %10d %8d %10.3f %10.3f %14.1f %14.1f%s\n' "$1" "$4" "${wall[with]}" \
        "${wall[without]}" "$(calc "(${wall[with]} - ${wall[without]}) * 1e9 / ($1 * $4)")" \
        "$(calc "(${user[with]} + ${system[with]} - ${user[without]} - ${system[without]}) * 1e9 / ($1 * $4)")" \
        "$([ "$4" -gt 1 ] && echo "   (korva.prn replaced $4 times)" || true)"
    rm -rf "$dir"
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
"$start_timer" "$start_rounds" 1.2 "${start_programs[@]}"

echo "== 6. peak memory"
printf '   largest peak RSS of all runs above: %d KiB (%.2f MiB; target < 8 MiB), %s\n' \
    "$peak_rss" "$(calc "$peak_rss / 1024")" "$peak_run"

if [ -x "$micro" ]; then
    echo "== 7. micro-benchmarks"
    "$micro" --benchmark_min_time=0.2
fi

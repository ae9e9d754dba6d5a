#!/usr/bin/env bash
# How fast the read-back at a report's pause pages, and what it costs in memory, at the size of
# the longest report:
#   1. korva_bench_read_back: the read-back's store filled with 10,000,000 rows, pages of 24
#      lines read from its first line, its last, random places and a run of PgUp (in ms);
#   2. korvascr in a real terminal (tmux, 80 x 25) showing a fixed-principal schedule of
#      9,999,990 rows on the screen, then at its pause Home, PgDn, End and PgUp, each timed from
#      the key to the pane showing its page (tmux's own polling included), and the program's
#      peak memory over the whole run.
# Targets: under 20 ms a page, peak memory under 8 MiB. Prints figures, fails on none.
#
# usage: bench/read_back.sh [BUILD_DIR]   (a build with -DKORVA_BENCH=ON; `make bench` makes one)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-bench}" && pwd)
korvascr=$build/screen/korvascr
store_bench=$build/bench/korva_bench_read_back
for program in "$korvascr" "$store_bench"; do
    [ -x "$program" ] || { echo "bench: $program is missing; build with -DKORVA_BENCH=ON" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }
command -v tmux >/dev/null || { echo "bench: tmux is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/korva-bench-read-back.XXXXXX")
socket="korva-bench-read-back-$$"
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "== 1. the read-back's store at 10,000,000 rows"
"$store_bench"

echo "== 2. korvascr in tmux 80x25: 9,999,990 rows on the screen, then paged at the pause"
now() { date +%s%N; }
pane() { tmux -L "$socket" capture-pane -p -t bench 2>/dev/null; }
keys() { tmux -L "$socket" send-keys -t bench "$@"; }
# Waits (up to $2 seconds) until the pane's bottom row starts with $1.
wait_bottom() {
    local until=$(( $(now) + ${2:-600} * 1000000000 ))
    while [ "$(now)" -lt "$until" ]; do
        if pane | sed -n 25p | grep -q -- "^$1"; then return 0; fi
        sleep 0.005
    done
    echo "bench: the pane never showed \"$1\" on its bottom row" >&2
    pane >&2
    exit 1
}
wait_text() {
    local until=$(( $(now) + ${2:-60} * 1000000000 ))
    while [ "$(now)" -lt "$until" ]; do
        if pane | grep -qF -- "$1"; then return 0; fi
        sleep 0.01
    done
    echo "bench: the pane never showed \"$1\"" >&2
    pane >&2
    exit 1
}
tmux -L "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$work" \
    "/usr/bin/time -f %M -o '$work/rss' '$korvascr'; exec cat > /dev/null"
tmux -L "$socket" set-option -t bench status off >/dev/null
for step in "Press ENTER to start|" "Please Enter Your Selection|4" "Prepared for?|Bench" \
    "Enter Loan Amount:|999999" "Enter Interest Rate:|.1" "Principal|.1" \
    "Printer, Disk File or Monitor|M" "Complete Amortization Schedule|Y"; do
    wait_text "${step%%|*}"
    [ -n "${step#*|}" ] && keys -l "${step#*|}"
    keys Enter
done
t0=$(now)
wait_bottom "                     PRESS RETURN TO CONTINUE"
t1=$(now)
printf '  the schedule on the screen, to its pause: %.1f s\n' "$(awk "BEGIN { print ($t1 - $t0) / 1e9 }")"
# One page key: the time from the key to its page, in ms.
page_key() {  # key status-start
    local t0 t1
    t0=$(now)
    keys "$1"
    wait_bottom "$2" 10
    t1=$(now)
    printf '  %-6s %-40s %7.1f ms\n' "$1" "$(pane | sed -n 25p | cut -c1-40)" \
        "$(awk "BEGIN { print ($t1 - $t0) / 1e6 }")"
}
# What one look at the pane costs, for the scale of the figures below.
t0=$(now)
wait_bottom "                     PRESS RETURN TO CONTINUE" 10
t1=$(now)
printf '  one look at the pane (no key):                  %7.1f ms\n' "$(awk "BEGIN { print ($t1 - $t0) / 1e6 }")"
page_key Home "Lines 1-24 of "
page_key PageDown "Lines 25-48 of "
# The store keeps a bounded part of so long a report: End is its last kept line, millions in.
deep="Lines [0-9][0-9][0-9][0-9][0-9][0-9]"
page_key End "$deep"
page_key PageUp "$deep"
page_key PageUp "$deep"
page_key Home "Lines 1-24 of "
keys Enter
wait_text "Would you like to return to the main menu?"
keys N Enter
until [ -s "$work/rss" ]; do sleep 0.05; done
echo "  korvascr's peak memory over the run: $(tail -n 1 "$work/rss") KiB (target: under 8192)"

#!/usr/bin/env bash
# A vendor's intake, three ways, in one run:
#
#   bench/vendor_compare.sh [COUNT [ROUNDS]]
#
# On a generated corpus of COUNT submissions (default 20000; bench/vendor_corpus.sh), in a
# RAM-backed folder when /dev/shm has room: (a) bench/vendor_script.sh, pdrchk.exe over every
# submission with xargs -P $(nproc); (b) pdrlint -r CORPUS --report=r.csv -q; (c) read_floor,
# which only walks the tree and reads every archive entry and every description, with as many
# workers as pdrlint. The three take turns in each of ROUNDS rounds (default 5; pdrlint and the
# floor three times a round, the round's median kept), so a busy moment of the shared machine
# falls on all of them; the median round's ratios are reported. Then pdrlint's peak memory on
# COUNT submissions against 200, and its rate with 1, 2, 4 and $(nproc) workers.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-20000}
rounds=${2:-5}
small=200
cores=$(nproc)
command -v bsdtar > /dev/null || { echo "vendor_compare.sh needs bsdtar (apt-get install libarchive-tools)"; exit 1; }

cmake --preset release > /dev/null
cmake --build --preset release -j2 > /dev/null
program=$PWD/build/release/src/pdrchk.exe
linter=$PWD/build/release/src/pdrlint
floor=$PWD/build/release/bench/read_floor
for built in "$program" "$linter" "$floor"; do
    [ -x "$built" ] || { echo "vendor_compare.sh: $built is not built (pdrlint needs CLI11 and nlohmann-json, read_floor libarchive)"; exit 1; }
done
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' build/release/CMakeCache.txt ||
    { echo "vendor_compare.sh: build/release is not a release build"; exit 1; }

# Peak memory (maximum resident set, KiB) of one run of a command, by wait4(), as in compare.sh.
tools=$PWD/build/bench-tools
mkdir -p "$tools"
cc -O2 -o "$tools/maxrss" bench/maxrss.c

# About 13 KB a submission, and as much again for the vendor script's scratch copies: RAM when
# /dev/shm has twice that and a gigabyte to spare, else the disk beside the build.
need_kb=$((count * 26 + 1024 * 1024))
if [ "$(df -Pk /dev/shm 2> /dev/null | awk 'NR == 2 { print $4 }')" -gt "$need_kb" ] 2> /dev/null; then
    work=$(mktemp -d /dev/shm/pdrchk-vendor-XXXXXX)
else
    work=$(mktemp -d "$PWD/build/vendor-bench-XXXXXX")
fi
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
export TMPDIR=$work/tmp

echo "machine: nproc $cores; $(lscpu | sed -n 's/^Model name: *//p'); load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "scratch: $work ($(df -P "$work" | awk 'NR == 2 { print $1 }'))"
bench/vendor_corpus.sh "$work/corpus" "$count"
bench/vendor_corpus.sh "$work/small" "$small" > /dev/null

# The verdicts first: pdrlint's report against what the corpus was made to hold, and the vendor
# script's verdict of each submission against pdrlint's (an archive's row names its entry after
# a "!").
"$linter" -r "$work/corpus" --report="$work/r.csv" -q > /dev/null || true
echo "pdrlint's verdicts: $(tail -n +2 "$work/r.csv" | cut -d, -f2 | sort | uniq -c | awk '{ printf "%s %s, ", $1, $2 }' | sed 's/, $//')"
bench/vendor_script.sh "$work/corpus" > "$work/vendor.csv"
tail -n +2 "$work/r.csv" | awk -F, '{ sub(/!.*/, "", $1); print $1 "," $2 }' | sort > "$work/lint-verdicts"
sort "$work/vendor.csv" > "$work/vendor-verdicts"
if cmp -s "$work/lint-verdicts" "$work/vendor-verdicts"; then
    echo "the vendor script's verdicts: the same as pdrlint's for all $(wc -l < "$work/vendor.csv") submissions"
else
    echo "the vendor script's verdicts differ from pdrlint's:"
    diff "$work/vendor-verdicts" "$work/lint-verdicts" | head -20
fi
# Nothing in the corpus was stamped by the runs.
stamped=$(find "$work/corpus" -name README.PDR -exec grep -l 'Verified #' {} + | wc -l)
[ "$stamped" -eq $((count / 20)) ] ||
    { echo "vendor_compare.sh: $stamped folders of the corpus are stamped, not $((count / 20))"; exit 1; }

# seconds COMMAND...: the wall-clock seconds of one run, output discarded.
seconds() {
    local start=$EPOCHREALTIME
    "$@" > /dev/null
    echo "$EPOCHREALTIME - $start" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
lint_run() { "$linter" -r "$1" --report="$work/r.csv" -q -j "$2" || [ $? -eq 1 ]; }

echo
echo "rounds: vendor script, pdrlint and read_floor, $cores workers each"
for round in $(seq "$rounds"); do
    v=$(seconds bench/vendor_script.sh "$work/corpus")
    l=$(for _ in 1 2 3; do seconds lint_run "$work/corpus" "$cores"; done | median)
    f=$(for _ in 1 2 3; do seconds "$floor" -j "$cores" "$work/corpus"; done | median)
    printf '%.6f %.6f %.6f %.6f\n' "$(echo "$v / $l" | bc -l)" "$v" "$l" "$f"
    printf '  round %d: vendor %.2f s, pdrlint %.3f s, read_floor %.3f s; load %s\n' \
        "$round" "$v" "$l" "$f" "$(cut -d' ' -f1 /proc/loadavg)" >&2
done > "$work/rounds"
read -r _ vendor_s lint_s floor_s < <(sort -g "$work/rounds" | sed -n "$(( (rounds + 1) / 2 ))p")
echo
printf '%-34s %10s %14s\n' "$count submissions" seconds "descriptions/s"
for row in "vendor script (pdrchk.exe, xargs):$vendor_s" "pdrlint -r --report -q:$lint_s" \
           "read_floor (I/O, decompression):$floor_s"; do
    printf '%-34s %10.3f %14.0f\n' "${row%:*}" "${row##*:}" "$(echo "$count / ${row##*:}" | bc -l)"
done
printf 'vendor script / pdrlint: %.1f (target: at least 20)\n' "$(echo "$vendor_s / $lint_s" | bc -l)"
printf 'pdrlint / read_floor:    %.2f (target: at most 2)\n' "$(echo "$lint_s / $floor_s" | bc -l)"
printf '(ratios of the median round; all rounds, vendor / pdrlint: %s)\n' \
    "$(sort -g "$work/rounds" | awk '{ printf "%.1f ", $1 }')"

# Peak memory: the median of five runs on each corpus.
peak() {
    for _ in 1 2 3 4 5; do
        "$tools/maxrss" "$linter" -r "$1" --report="$work/rss.csv" -q -j "$cores" | tail -n 1
    done | median
}
big_kib=$(peak "$work/corpus")
small_kib=$(peak "$work/small")
echo
printf 'pdrlint peak memory: %d KiB on %d submissions, %d KiB on %d: %.2f times (target: at most 1.3)\n' \
    "$big_kib" "$count" "$small_kib" "$small" "$(echo "$big_kib / $small_kib" | bc -l)"

# Scaling: the median of three runs at each number of workers, read_floor beside it.
echo
printf '%-8s %12s %14s %16s %14s\n' workers "pdrlint s" "descriptions/s" "read_floor s" "descriptions/s"
for jobs in 1 2 4 "$cores"; do
    l=$(for _ in 1 2 3; do seconds lint_run "$work/corpus" "$jobs"; done | median)
    f=$(for _ in 1 2 3; do seconds "$floor" -j "$jobs" "$work/corpus"; done | median)
    printf '%-8s %12.3f %14.0f %16.3f %14.0f\n' "$jobs" "$l" "$(echo "$count / $l" | bc -l)" \
        "$f" "$(echo "$count / $f" | bc -l)"
done
echo
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

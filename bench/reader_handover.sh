#!/usr/bin/env bash
# What handing an archive to pdrlint-reader costs, in one run:
#
#   bench/reader_handover.sh [BUILD [COUNT [ROUNDS]]]
#
# COUNT small zip submissions (default 2000; a README.PDR and one file each) and the same
# submissions as plain folders, checked with one worker by pdrlint of BUILD (default build/ci)
# in turns, ROUNDS times (default 5), with read_floor (libarchive in process, every entry read)
# over the zips beside them. The median round gives each a time per submission, and the ratios
# say what the reader's process, socket and sandbox add to an archive over reading it in process.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
count=${2:-2000}
rounds=${3:-5}
linter=$build/src/pdrlint
floor=$build/bench/read_floor
for built in "$linter" "$build/src/pdrlint-reader" "$floor"; do
    [ -x "$built" ] || { echo "reader_handover.sh: $built is not built"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/handover.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/zips" "$work/folders/P"
cp examples/README.PDR "$work/folders/P/README.PDR"
printf 'MZ' > "$work/folders/P/TESTPROG.EXE"
(cd "$work/folders" && zip -q -r "$work/one.zip" P)
for n in $(seq 1 "$count"); do
    cp "$work/one.zip" "$work/zips/S$n.ZIP"
    cp -r "$work/folders/P" "$work/folders/S$n"
done
rm -rf "$work/folders/P"

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

: > "$work/times"
for round in $(seq 1 "$rounds"); do
    zips=$(seconds "$linter" -r "$work/zips" -q --summary-only -j 1)
    folders=$(seconds "$linter" -r "$work/folders" -q --summary-only -j 1)
    in_process=$(seconds "$floor" -j 1 "$work/zips")
    echo "$zips $folders $in_process" >> "$work/times"
done
# The round whose zips took the median time.
sort -n "$work/times" | sed -n "$(( (rounds + 1) / 2 ))p" | {
    read -r zips folders in_process
    per() { echo "scale=3; $1 * 1000 / $count" | bc; }
    echo "submissions: $count, one worker, median of $rounds rounds"
    echo "pdrlint, zips through pdrlint-reader: $(per "$zips") ms each"
    echo "pdrlint, the same as folders:        $(per "$folders") ms each"
    echo "read_floor, the zips in process:     $(per "$in_process") ms each"
    echo "zips / folders: $(echo "scale=2; $zips / $folders" | bc)"
    echo "hand-over, zips - folders: $(per "$(echo "$zips - $folders" | bc)") ms an archive"
    echo "zips through the reader / read in process: $(echo "scale=2; $zips / $in_process" | bc)"
}

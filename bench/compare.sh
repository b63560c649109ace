#!/usr/bin/env bash
# Measures whole pdrchk.exe processes against a minimal statically linked C program that prints
# one line: the floor of what any program costs to start. Needs hyperfine (Debian's package).
#
#   bench/compare.sh [RUNS [ROUNDS]]
#
# Cases, in a RAM-backed folder (/dev/shm) so that the stamp's flush to disk is not what is
# timed: (a) a check and stamp of a 304-line passing description (a fresh copy each run) and its
# re-verification with V; (b) the hostile files: 1 GiB without a CR (sparse) and ten million
# short lines. The stamp run is also measured on the ordinary disk beside the build. Then (c)
# pdrlint (text output) and pdrchk.exe V on the same stamped 304-line description, side by side
# in one hyperfine run with the floor, when pdrlint is built (CLI11 and nlohmann-json found).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-300}     # runs of each command in a round
rounds=${2:-7}     # rounds; the median round is reported
command -v hyperfine > /dev/null || { echo "bench/compare.sh needs hyperfine (apt-get install hyperfine)"; exit 1; }

cmake --preset release > /dev/null
cmake --build --preset release --target pdrchk > /dev/null
program=$PWD/build/release/src/pdrchk.exe
linter=
if cmake --build --preset release --target help | grep -q '^pdrlint: '; then
    cmake --build --preset release --target pdrlint > /dev/null
    linter=$PWD/build/release/src/pdrlint
fi
tools=$PWD/build/bench-tools
mkdir -p "$tools"

# The floor: a static C program that prints one line.
cat > "$tools/floor.c" << 'C'
#include <unistd.h>
int main(void) {
    static const char line[] = "PDRCHK  Ver. 1.0B\r\n";
    return write(1, line, sizeof line - 1) < 0;
}
C
cc -O2 -static -o "$tools/floor" "$tools/floor.c"

# Peak memory (maximum resident set, KiB) of one run of a command, by wait4().
cc -O2 -o "$tools/maxrss" bench/maxrss.c

ram=$(mktemp -d /dev/shm/pdrchk-bench-XXXXXX 2> /dev/null || mktemp -d)
disk=$(mktemp -d "$PWD/build/bench-disk-XXXXXX")
trap 'rm -rf "$ram" "$disk"' EXIT

# A 304-line passing description: the example with unmeasured lines below its empty ASP title.
example=examples/README.PDR
lines=$(tr -cd '\n' < "$example" | wc -c)
awk -v extra=$((304 - lines)) '{ print } /:ASP DISTRIBUTION\/AUTHORIZATION INFO:/ {
        for (i = 0; i < extra; i++) printf "     Distributors may copy this program freely.\r\n" }' \
    ORS='\n' "$example" > "$ram/304.PDR"
[ "$(tr -cd '\n' < "$ram/304.PDR" | wc -c)" -eq 304 ] || { echo "304-line file not made"; exit 1; }

mkdir -p "$ram/stamp" "$ram/verify" "$ram/gigabyte" "$ram/lines" "$ram/lint" "$disk/stamp"
cp "$ram/304.PDR" "$ram/verify/README.PDR"
(cd "$ram/verify" && "$program" > /dev/null)
# pdrlint's folder holds the same stamped file and nothing else, so the file of its list is
# reported missing (one warning).
cp "$ram/verify/README.PDR" "$ram/lint/README.PDR"
printf '     ' > "$ram/gigabyte/README.PDR"
truncate -s 1G "$ram/gigabyte/README.PDR"
awk 'BEGIN { for (i = 0; i < 10000000; i++) printf "     a\r\n" }' > "$ram/lines/README.PDR"

# Each case runs in the folder that holds its README.PDR, as users run the program, side by
# side with the floor in the same hyperfine run: the ratio is taken within that run.
# measure NAME FOLDER FRESH ARGS...: FRESH is "fresh" when each run needs a new copy.
printf '\n%-18s %12s %12s %10s %10s %10s\n' case "median ms" "floor ms" "x floor" "peak KiB" "x floor"
measure() {
    local name=$1 dir=$2 fresh=$3
    shift 3
    local prepare=true
    [ "$fresh" = fresh ] && prepare="cp $ram/304.PDR $dir/README.PDR"
    (cd "$dir" && if [ "$fresh" = fresh ]; then cp "$ram/304.PDR" README.PDR; fi &&
     "$program" "$@" | tr -d '\r' | grep -v 'Ver\. 1\.0B' | grep . | sed "s|^|    $name: |" >&2
     for round in $(seq "$rounds"); do
        hyperfine -N --warmup 50 --runs "$runs" --export-csv "$ram/times-$round.csv" \
            --command-name floor --prepare "$prepare" "$tools/floor" \
            --command-name case --prepare "$prepare" "$program $*" > /dev/null 2> "$ram/hyperfine.log"
     done)
    # The machine's speed drifts: each round compares the case with the floor measured next to
    # it, and the median round is reported.
    local case_ms floor_ms case_rss floor_rss
    read -r case_ms floor_ms < <(for round in $(seq "$rounds"); do
        awk -F, '$1 == "case" { c = $4 * 1000 } $1 == "floor" { f = $4 * 1000 }
                 END { printf "%.6f %.6f %.6f\n", c / f, c, f }' "$ram/times-$round.csv"
    done | sort -n | sed -n "$(( (rounds + 1) / 2 ))p" | cut -d' ' -f2,3)
    case_rss=$(cd "$dir" && for _ in $(seq 51); do
        [ "$fresh" = fresh ] && cp "$ram/304.PDR" README.PDR
        "$tools/maxrss" "$program" "$@" | tail -n 1
    done | sort -n | sed -n 26p)
    floor_rss=$(for _ in $(seq 51); do "$tools/maxrss" "$tools/floor" | tail -n 1; done |
        sort -n | sed -n 26p)
    ratio[$name]=$(echo "$case_ms / $floor_ms" | bc -l)
    printf '%-18s %12.3f %12.3f %10.2f %10d %10.2f\n' "$name" "$case_ms" "$floor_ms" \
        "${ratio[$name]}" "$case_rss" "$(echo "$case_rss / $floor_rss" | bc -l)"
}

declare -A ratio
measure "stamp 304" "$ram/stamp" fresh
measure "verify 304" "$ram/verify" same V
measure "1 GiB no CR" "$ram/gigabyte" same
measure "10M lines" "$ram/lines" same
measure "stamp 304 (disk)" "$disk/stamp" fresh
echo
printf 'hostile / stamp 304 (each against its own floor): 1 GiB %.2f, 10M lines %.2f\n' \
    "$(echo "${ratio[1 GiB no CR]} / ${ratio[stamp 304]}" | bc -l)" \
    "$(echo "${ratio[10M lines]} / ${ratio[stamp 304]}" | bc -l)"
echo "Targets: stamp and verify at most 1.2x the floor in time and 1.5x in peak memory; each"
echo "hostile file at most 1.2x the time of the stamp run. The disk row is for comparison: it"
echo "includes the flush of the stamp to stable storage."

# pdrlint against pdrchk.exe V on the same stamped file, in the same folder, the two and the
# floor in one hyperfine run; the round with the median ratio of pdrlint to pdrchk.exe V is
# reported.
[ -n "$linter" ] || { echo; echo "pdrlint is not built (CLI11 or nlohmann-json missing): its case is skipped"; exit 0; }
median_rss() {
    for _ in $(seq 51); do "$tools/maxrss" "$@" | tail -n 1; done | sort -n | sed -n 26p
}
(cd "$ram/lint" &&
 "$linter" | sed 's|^|    pdrlint: |' >&2
 for round in $(seq "$rounds"); do
    hyperfine -N --warmup 50 --runs "$runs" --export-csv "$ram/lint-$round.csv" \
        --command-name floor "$tools/floor" \
        --command-name verify "$program V" \
        --command-name lint "$linter" > /dev/null 2> "$ram/hyperfine.log"
 done)
read -r lint_ms verify_ms floor_ms < <(for round in $(seq "$rounds"); do
    awk -F, '$1 == "lint" { l = $4 * 1000 } $1 == "verify" { v = $4 * 1000 }
             $1 == "floor" { f = $4 * 1000 } END { printf "%.6f %.6f %.6f %.6f\n", l / v, l, v, f }' \
        "$ram/lint-$round.csv"
done | sort -n | sed -n "$(( (rounds + 1) / 2 ))p" | cut -d' ' -f2-4)
lint_rss=$(cd "$ram/lint" && median_rss "$linter")
verify_rss=$(cd "$ram/lint" && median_rss "$program" V)
floor_rss=$(median_rss "$tools/floor")
echo
printf '%-18s %12s %10s %10s %10s\n' "stamped 304" "median ms" "x floor" "peak KiB" "x floor"
printf '%-18s %12.3f %10.2f %10d %10.2f\n' floor "$floor_ms" 1 "$floor_rss" 1
printf '%-18s %12.3f %10.2f %10d %10.2f\n' "pdrchk.exe V" "$verify_ms" \
    "$(echo "$verify_ms / $floor_ms" | bc -l)" "$verify_rss" "$(echo "$verify_rss / $floor_rss" | bc -l)"
printf '%-18s %12.3f %10.2f %10d %10.2f\n' pdrlint "$lint_ms" \
    "$(echo "$lint_ms / $floor_ms" | bc -l)" "$lint_rss" "$(echo "$lint_rss / $floor_rss" | bc -l)"
echo
printf 'pdrlint / pdrchk.exe V: time %.2f, peak memory %.2f\n' \
    "$(echo "$lint_ms / $verify_ms" | bc -l)" "$(echo "$lint_rss / $verify_rss" | bc -l)"
echo "Targets: pdrlint at most 1.5x pdrchk.exe V in time; its peak memory bounded as for"
echo "pdrchk.exe (at most 1.5x the floor's)."

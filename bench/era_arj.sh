#!/usr/bin/env bash
# ARJ submissions, two ways, side by side:
#
#   bench/era_arj.sh [COUNT [ROUNDS]]
#
# COUNT ARJ submissions (default 200): the ZIPs of a generated intake (bench/vendor_corpus.sh)
# unpacked and packed again with Debian's arj, in a RAM-backed folder. (a) What a vendor scripts
# today: for each archive, unpack it with 7zz into a scratch folder and run pdrchk.exe V where
# its README.PDR is, xargs -P $(nproc) as bench/vendor_script.sh does; (b) pdrlint -r over the
# same folder with a report (its extractor, 7zz, run as a child in its listing and standard-
# output modes). The two take turns in each of ROUNDS rounds (default 5); the median round's
# rates are reported. PDRCHK and PDRLINT name the programs (default: the ci build); with
# PDRLINT_BEFORE, another pdrlint (an earlier build) takes its turns in the same rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-200}
rounds=${2:-5}
program=${PDRCHK:-$PWD/build/ci/src/pdrchk.exe}
linter=${PDRLINT:-$PWD/build/ci/src/pdrlint}
for tool in arj 7zz python3; do
    command -v "$tool" > /dev/null || { echo "era_arj.sh needs $tool (scripts/install-deps all)" >&2; exit 1; }
done
for built in "$program" "$linter"; do
    [ -x "$built" ] || { echo "era_arj.sh: $built is not built" >&2; exit 1; }
done
work=$(mktemp -d /dev/shm/pdrchk-era-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/arj"
export TMPDIR=$work/tmp

PDRCHK=$program bench/vendor_corpus.sh "$work/corpus" $((count * 2 + 100)) > /dev/null
made=0
while IFS= read -r -d '' zip && [ $made -lt "$count" ]; do
    unpacked=$(mktemp -d)
    python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$unpacked"
    (cd "$unpacked" && arj a -r "$work/arj/S$made.ARJ" ./* > /dev/null)
    rm -rf "$unpacked"
    made=$((made + 1))
done < <(find "$work/corpus" -iname '*.zip' -print0 | sort -z)

# What the vendor script does for one ARJ: unpack, V where the description is, clean up.
vendor_check() {
    local scratch description out
    scratch=$(mktemp -d)
    7zz x -y -o"$scratch" -- "$1" > /dev/null
    description=$(find "$scratch" -iname README.PDR -print -quit)
    out=$(cd "$(dirname "$description")" && "$program" V) || true
    rm -rf "$scratch"
    echo "$1,$([[ $out == *"successfuly verified"* ]] && echo stamped || echo other)"
}
export -f vendor_check
export program

vendor() {
    find "$work/arj" -name '*.ARJ' -print0 |
        xargs -0 -P "$(nproc)" -n 16 bash -c 'for path; do vendor_check "$path"; done' _ > "$work/vendor.csv"
}
lint() {
    "${1:-$linter}" -r "$work/arj" --report="$work/r.csv" -q > /dev/null || true
}
before=${PDRLINT_BEFORE:-}
seconds() {
    local start end
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

echo "machine: nproc $(nproc); $(lscpu | sed -n 's/^Model name: *//p'); load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$count ARJ submissions, $(du -sk "$work/arj" | cut -f1) KiB"
lint
echo "pdrlint's verdicts: $(tail -n +2 "$work/r.csv" | cut -d, -f2 | sort | uniq -c | awk '{ printf "%s %s, ", $1, $2 }' | sed 's/, $//')"
results=()
earlier=()
for round in $(seq "$rounds"); do
    v=$(seconds vendor)
    l=$(seconds lint)
    results+=("$(awk -v v="$v" -v l="$l" 'BEGIN { printf "%.3f %d %d", v / l, v, l }')")
    if [ -n "$before" ]; then
        b=$(seconds lint "$before")
        earlier+=("$(awk -v v="$v" -v b="$b" 'BEGIN { printf "%.3f %d", v / b, b }')")
    fi
done
if [ -n "$before" ]; then
    read -r ratio_before b <<< "$(printf '%s\n' "${earlier[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")"
    awk -v n="$count" -v b="$b" -v r="$ratio_before" 'BEGIN {
        printf "PDRLINT_BEFORE -r:                   %.1f ms, %.0f submissions/s, %.2f times the script\n", b / 1000, n / (b / 1e6), r
    }'
fi
median=$(printf '%s\n' "${results[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")
read -r ratio v l <<< "$median"
awk -v n="$count" -v v="$v" -v l="$l" -v r="$ratio" 'BEGIN {
    printf "vendor script (7zz x, pdrchk.exe V): %.1f ms, %.0f submissions/s\n", v / 1000, n / (v / 1e6)
    printf "pdrlint -r:                          %.1f ms, %.0f submissions/s\n", l / 1000, n / (l / 1e6)
    printf "pdrlint rate / vendor script rate: %.2f (median of the rounds)\n", r
}'

#!/usr/bin/env bash
# What a vendor's catalogue, a large intake and the merge of shards cost, side by side:
#
#   bench/intake_extras.sh [COUNT [ROUNDS]]
#
# On the intake benchmark's corpus of COUNT submissions (default 20000; bench/vendor_corpus.sh) in
# a RAM-backed folder, and the same corpus ten times over (hard links):
#  - pdrlint -r over the corpus with the default columns and with --report-columns=all, in
#    turns, ROUNDS rounds (default 7): the median round's ratio;
#  - pdrlint's peak memory at the default -j over the corpus once and ten times over;
#  - pdrlint --merge of the 10 shards' reports of the corpus ten times over (10 x COUNT rows in
#    all) against `sort` of the same rows (LC_ALL=C, its own threads), in turns, and the
#    merge's peak memory on those shards against the 10 shards of the corpus once.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-20000}
rounds=${2:-7}
cmake --preset release > /dev/null
cmake --build --preset release -j2 > /dev/null
linter=$PWD/build/release/src/pdrlint
work=$(mktemp -d /dev/shm/pdrchk-extras-XXXXXX)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/maxrss" bench/maxrss.c

echo "machine: nproc $(nproc); $(lscpu | sed -n 's/^Model name: *//p'); load $(cut -d' ' -f1-3 /proc/loadavg)"
bench/vendor_corpus.sh "$work/once" "$count"
mkdir "$work/ten"
for copy in 0 1 2 3 4 5 6 7 8 9; do cp -al "$work/once" "$work/ten/$copy"; done

seconds() {
    local start=$EPOCHREALTIME
    "$@" > /dev/null || [ $? -eq 1 ]
    echo "$EPOCHREALTIME - $start" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak() { for _ in 1 2 3 4 5; do "$work/maxrss" "$@" | tail -n 1; done | median; }

echo
echo "catalogue columns, $count submissions ($rounds rounds, in turns)"
for _ in $(seq "$rounds"); do
    plain=$(seconds "$linter" -r "$work/once" --report="$work/r.csv" -q)
    all=$(seconds "$linter" -r "$work/once" --report="$work/r.csv" -q --report-columns=all)
    echo "$(echo "$all / $plain" | bc -l) $plain $all"
done | sort -g > "$work/catalogue"
read -r ratio plain all < <(sed -n "$(( (rounds + 1) / 2 ))p" "$work/catalogue")
printf 'default columns %.3f s, all columns %.3f s: %.3f times (target: at most 1.1)\n' \
    "$plain" "$all" "$ratio"

echo
once_kib=$(peak "$linter" -r "$work/once" --report="$work/r.csv" -q)
ten_kib=$(peak "$linter" -r "$work/ten" --report="$work/r.csv" -q)
printf 'peak memory at the default -j: %d KiB on %d submissions, %d KiB on %d: %.2f times (target: at most 1.3)\n' \
    "$once_kib" "$count" "$ten_kib" $((count * 10)) "$(echo "$ten_kib / $once_kib" | bc -l)"

echo
for corpus in once ten; do
    for shard in $(seq 10); do
        "$linter" -r "$work/$corpus" --shard "$shard/10" --report="$work/$corpus-$shard.csv" -q > /dev/null || true
    done
done
for shard in $(seq 10); do tail -n +2 "$work/ten-$shard.csv"; done > "$work/rows"
rows=$(wc -l < "$work/rows")
shards=()
for shard in $(seq 10); do shards+=("$work/ten-$shard.csv"); done
for _ in $(seq "$rounds"); do
    merge=$(seconds "$linter" --merge "${shards[@]}" --report="$work/merged.csv")
    sorted=$(LC_ALL=C seconds sort -o "$work/sorted" "$work/rows")
    echo "$(echo "$merge / $sorted" | bc -l) $merge $sorted"
done | sort -g > "$work/merges"
read -r ratio merge sorted < <(sed -n "$(( (rounds + 1) / 2 ))p" "$work/merges")
printf -- '--merge of 10 shards, %d rows: %.3f s; sort of the same rows %.3f s: %.2f times (target: at most 2)\n' \
    "$rows" "$merge" "$sorted" "$ratio"
small=()
for shard in $(seq 10); do small+=("$work/once-$shard.csv"); done
printf -- '--merge peak memory: %d KiB on %d rows, %d KiB on %d rows\n' \
    "$(peak "$linter" --merge "${small[@]}" --report="$work/merged.csv")" $((rows / 10)) \
    "$(peak "$linter" --merge "${shards[@]}" --report="$work/merged.csv")" "$rows"
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# The README's GNU parallel recipe, run as written with --sshlogin : (this machine), and the Slurm
# array job of examples/, each task run by hand: both merge into the bytes of one unsharded run's
# report.
#   tests/e2e/shard_recipes.sh BIN_DIR SOURCE_DIR   (BIN_DIR holds pdrlint and pdrlint-reader)
set -euo pipefail
bin=$(cd "$1" && pwd)
source=$2
command -v parallel > /dev/null || { echo "GNU parallel is not installed (scripts/install-deps all)"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PATH="$bin:$PATH"
example="$source/examples/README.PDR"

# An intake with every kind of submission: passing and failing folders, a folder without a
# description, an empty one, a grouping folder, an archive, a stray and an error page saved as a
# zip; names that sort apart only folder by folder.
intake="$scratch/IN"
mkdir -p "$intake"
for n in $(seq 1 30); do
    mkdir -p "$intake/P$n"
    cp "$example" "$intake/P$n/README.PDR"
done
sed -i 's/^\(     :VERSION:\).*/\1/' "$intake/P7/README.PDR" "$intake/P21/README.PDR"
mkdir -p "$intake/A/B" "$intake/A-B" "$intake/A B" "$intake/EMPTY" "$intake/NODESC" "$intake/2026-12-01/Q"
for folder in A/B A-B "A B" 2026-12-01/Q; do cp "$example" "$intake/$folder/README.PDR"; done
echo MZ > "$intake/NODESC/PROG.EXE"
echo "today's uploads" > "$intake/index.txt"
printf '<!DOCTYPE html><html>Not found</html>' > "$intake/2026-12-01/GONE.ZIP"
(cd "$intake/P3" && cmake -E tar cf "$intake/2026-12-01/Z.ZIP" --format=zip README.PDR)

cd "$scratch"
pdrlint -r "$intake" --sort --summary-only --report=whole.csv > whole.txt || [ $? -eq 1 ]

# The block that follows the README's mark, as it stands there.
awk '/<!-- tested: tests\/e2e\/shard_recipes.sh -->/ { found = 1; next }
     found && /^```sh$/ { inside = 1; next }
     inside && /^```$/ { exit }
     inside { print }' "$source/README.md" > recipe.sh
[ -s recipe.sh ] || { echo "README.md has no tested recipe"; exit 1; }
mkdir parallel && cd parallel
status=0
INTAKE="$intake" HOSTS=3/: PER_HOST=3 SHARDS=7 bash ../recipe.sh > out.txt 2> err.txt || status=$?
if [ "$status" -ne 1 ]; then
    echo "the recipe exited $status, not 1 (descriptions fail, nothing else does)"
    cat out.txt err.txt
    exit 1
fi
[ "$(ls shard-*.csv | wc -l)" -eq 7 ] || { echo "not 7 shards"; ls; exit 1; }
cmp ../whole.csv intake.csv
# The merge's summary is the unsharded run's, but for the seconds.
[ "$(tail -n 1 out.txt | sed 's/; [0-9.]* s$//')" = "$(sed 's/; [0-9.]* s$//' ../whole.txt)" ] ||
    { echo "summaries differ"; tail -n 1 out.txt; cat ../whole.txt; exit 1; }
cd ..

mkdir slurm && cd slurm
for task in 1 2 3 4; do
    INTAKE="$intake" SLURM_ARRAY_TASK_ID=$task SLURM_ARRAY_TASK_COUNT=4 SLURM_CPUS_PER_TASK=2 \
        bash "$source/examples/pdrlint-shards.slurm" > /dev/null
done
pdrlint --merge shards/shard-*.csv --report=intake.csv > /dev/null || [ $? -eq 1 ]
cmp ../whole.csv intake.csv
echo "both recipes merge into one run's report"

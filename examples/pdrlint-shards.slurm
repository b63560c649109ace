#!/bin/bash
# One shard of a vendor's intake for each task of a Slurm array job:
#
#   sbatch --array=1-24 examples/pdrlint-shards.slurm
#
# Each task writes shards/shard-K.csv. Once every task has ended, one more job merges them into
# the report of a single run over the whole intake:
#
#   sbatch --dependency=afterany:JOBID --wrap 'pdrlint --merge shards/shard-*.csv --report=intake.csv'
#
# INTAKE names the tree, at the same path on every node (default /srv/intake).
#SBATCH --job-name=pdrlint-intake
#SBATCH --cpus-per-task=4
#SBATCH --output=pdrlint-shard-%a.log
set -u
intake=${INTAKE:-/srv/intake}
# Slurm before 21.08 does not set the count: the array runs from 1.
shards=${SLURM_ARRAY_TASK_COUNT:-$SLURM_ARRAY_TASK_MAX}
mkdir -p shards
status=0
pdrlint -r "$intake" --shard "$SLURM_ARRAY_TASK_ID/$shards" -j "${SLURM_CPUS_PER_TASK:-1}" \
    --sort --summary-only --report="shards/shard-$SLURM_ARRAY_TASK_ID.csv" || status=$?
# 1 says only that a description failed: the shard's report is whole all the same.
[ "$status" -le 1 ]

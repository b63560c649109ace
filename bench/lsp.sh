#!/usr/bin/env bash
# pdrlint --lsp against a pdrlint process per change, side by side in one run (bench/lsp_bench.cpp):
# builds the release preset and runs 10,000 changes and 1,000 processes; exits 1 when the
# server's rate is below 20 times the processes' or its memory grows by more than a tenth.
# Usage: bench/lsp.sh [CHANGES [PROCESS_RUNS]]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release > /dev/null
cmake --build --preset release --target pdrlint lsp_bench > /dev/null
build/release/bench/lsp_bench build/release/src/pdrlint examples/README.PDR "${1:-10000}" "${2:-1000}"

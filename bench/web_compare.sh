#!/usr/bin/env bash
# The web page against the native programs, side by side in one run: one check of the 304-line
# description in the page (Chromium, performance.now() over 1,000 checks) and natively in
# process (Google Benchmark, the same function), their ratio; the time of one keystroke's
# re-check in the page; and the page's sizes. Needs the ci and web builds.
#   bench/web_compare.sh [NATIVE_BUILD [WEB_BUILD]]
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/ci}
web=${2:-build/web}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$native/tests/web/make_web_cases" "$scratch"
"$native/bench/pdrchk_bench" --benchmark_filter='^BM_PageLint304Lines$' \
    --benchmark_min_time=1 --benchmark_format=json > "$scratch/native.json" 2> /dev/null
node web/tests/bench.mjs --page "$web/page" --input "$scratch/BENCH304.PDR" \
    --chromium "$(command -v chromium)" > "$scratch/page.json"
node -e '
const fs = require("fs");
const native = JSON.parse(fs.readFileSync(process.argv[1])).benchmarks[0];
const page = JSON.parse(fs.readFileSync(process.argv[2]));
const nativeMs = native.real_time / (native.time_unit === "us" ? 1e3 : native.time_unit === "ns" ? 1e6 : 1);
const kib = (bytes) => (bytes / 1024).toFixed(1) + " KiB";
console.log("check of 304 lines, native in process: " + (nativeMs * 1000).toFixed(1) + " us");
console.log("check of 304 lines, in the page:       " + (page.checkMs * 1000).toFixed(1) + " us");
console.log("page / native:                         " + (page.checkMs / nativeMs).toFixed(2));
console.log("one keystroke re-checked in the page:  " + page.keystrokeMs.toFixed(2) + " ms");
console.log("page files gzipped:                    " + kib(page.gzipped) + " (at most 400 KiB)");
console.log("single file:                           " + kib(page.single) + " (at most 600 KiB)");
' "$scratch/native.json" "$scratch/page.json"

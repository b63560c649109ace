#!/usr/bin/env bash
# Makes a vendor's intake for the benchmarks (generated data, never committed):
#
#   bench/vendor_corpus.sh DIR [COUNT]
#
# COUNT submissions (default 20000) in 50 vendor folders below DIR: half folders, half ZIP
# archives, each with its README.PDR and the small files that its file list names. Eight in ten
# pass unstamped, one is stamped by pdrchk.exe, one fails (a line too long, a missing value,
# LF line ends, a bad margin, a tab, an extra empty line, a bad type, part number 0, too many
# lines). The description is the example's with the program's name changed, lengths kept.
# Needs the release build (build/release/src/pdrchk.exe) and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
[ $# -ge 1 ] || { echo "usage: bench/vendor_corpus.sh DIR [COUNT]" >&2; exit 2; }
dir=$1
count=${2:-20000}
program=${PDRCHK:-$repo/build/release/src/pdrchk.exe}
[ -x "$program" ] || { echo "vendor_corpus.sh: $program is not built (cmake --preset release)" >&2; exit 1; }
mkdir -p "$dir"
# An empty target: a second corpus in the same place would mix with the first.
[ -z "$(ls -A "$dir")" ] || { echo "vendor_corpus.sh: $dir is not empty" >&2; exit 1; }
# The stamp runs need scratch folders; they go beside the corpus (RAM-backed when it is).
scratch=$(mktemp -d "$dir/../.vendor-corpus-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
TMPDIR=$scratch python3 "$here/vendor_corpus.py" "$repo/examples/README.PDR" "$program" "$dir" "$count"

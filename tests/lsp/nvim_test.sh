#!/usr/bin/env bash
# Neovim, headless, with editors/nvim/pdr.lua against pdrlint --lsp: a faulty description's
# diagnostics, the fix-all against pdrlint --fix, hover and the outline.
# Usage: nvim_test.sh PDRLINT SOURCE_DIR
set -euo pipefail
pdrlint=$(realpath "$1")
source_dir=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/box" "$work/fixed"

# The example with an empty version (no fix mends it), blanks after the copyright and a
# curly quote in the program's name (the fixes mend both).
make_faulty() {
    sed -e 's/:VERSION: 1.0B/:VERSION:/' \
        -e 's/\(:COPYRIGHT: .*\)\r$/\1   \r/' \
        -e "s/\(:PROGRAM NAME: PDRCHK\)/\1 \xe2\x80\x9cPDR\xe2\x80\x9d/" \
        "$source_dir/examples/README.PDR" > "$1/README.PDR"
    cp "$source_dir/examples/TEMPLATE.PDR" "$1/"
}
make_faulty "$work/box"
make_faulty "$work/fixed"
"$pdrlint" --no-config --format=json "$work/box/README.PDR" > "$work/expected.jsonl" || true
"$pdrlint" --no-config --fix "$work/fixed/README.PDR" > /dev/null 2>&1 || true

export PDRLINT="$pdrlint" PDR_FILE="$work/box/README.PDR" PDR_FIXED="$work/fixed/README.PDR" \
    PDR_EXPECTED="$work/expected.jsonl" PDR_SNIPPET="$source_dir/editors/nvim/pdr.lua" \
    PDR_RESULT="$work/result"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
timeout 60 nvim --headless --clean -n -c "luafile $source_dir/tests/lsp/nvim_test.lua" \
    > "$work/nvim.log" 2>&1 || true
cat "$work/nvim.log"
if [ "$(cat "$work/result" 2>/dev/null)" != "passed" ]; then
    echo "nvim_test: $(cat "$work/result" 2>/dev/null || echo 'Neovim ended without a result')"
    exit 1
fi
echo "nvim_test: passed"

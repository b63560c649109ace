#!/usr/bin/env bash
# What a vendor runs today over an intake, with pdrchk.exe alone, for comparison with pdrlint:
#
#   bench/vendor_script.sh CORPUS > verdicts.csv
#
# One line per submission: its path and pass, stamped or fail. For each archive: unpack it into
# a scratch folder with bsdtar and run pdrchk.exe where its README.PDR is. For each folder: run
# pdrchk.exe V in it (V writes nothing); a description that does not re-verify is then checked
# by a plain run on a scratch copy, since a plain run stamps a passing file and the intake must
# stay as it came. Submissions go to `xargs -P $(nproc)`, 16 to a shell.
#
# VENDOR_V_ONLY=1 runs `pdrchk.exe V` alone (no second run, verdicts stamped or unverified):
# the least a script can do, and too little to tell a passing file from a failing one.
# PDRCHK names the program (default: the release build); its name must contain PDRCHK.EXE.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "usage: bench/vendor_script.sh CORPUS" >&2; exit 2; }
export program=${PDRCHK:-$(dirname "$here")/build/release/src/pdrchk.exe}
export v_only=${VENDOR_V_ONLY:-0}
command -v bsdtar > /dev/null || { echo "vendor_script.sh needs bsdtar (apt-get install libarchive-tools)" >&2; exit 1; }

# The verdict of the README.PDR in the current folder, which may be stamped into.
verdict_here() {
    local out
    out=$("$program" V)
    if [[ $out == *"successfuly verified"* ]]; then echo stamped; return; fi
    if [ "$v_only" = 1 ]; then echo unverified; return; fi
    plain_verdict
}

# A plain run's verdict: it stamps a file that passes.
plain_verdict() {
    local out
    out=$("$program")
    if [[ $out == *"successfuly verified"* ]]; then echo pass; else echo fail; fi
}

check() {
    local path=$1 scratch description verdict
    case $path in
    *.zip)
        scratch=$(mktemp -d)
        bsdtar -xf "$path" -C "$scratch"
        # The description may lie under a top folder of the archive.
        description=$(find "$scratch" -iname README.PDR -print -quit)
        verdict=$(cd "$(dirname "$description")" && verdict_here)
        rm -rf "$scratch"
        echo "$path,$verdict"
        ;;
    *)
        local folder
        folder=$(dirname "$path")
        verdict=$(cd "$folder" && "$program" V)
        if [[ $verdict == *"successfuly verified"* ]]; then
            echo "$path,stamped"
        elif [ "$v_only" = 1 ]; then
            echo "$path,unverified"
        else
            scratch=$(mktemp -d)
            cp -p "$folder"/* "$scratch"/
            verdict=$(cd "$scratch" && plain_verdict)
            rm -rf "$scratch"
            echo "$path,$verdict"
        fi
        ;;
    esac
}
export -f verdict_here plain_verdict check

find "$1" -type f \( -iname '*.zip' -o -name README.PDR \) -print0 |
    xargs -0 -P "$(nproc)" -n 16 bash -c 'for path; do check "$path"; done' _

#!/usr/bin/env bash
# The Windows pdrchk.exe under Wine, on real files: start-up, finding README.PDR here and beside
# the executable, failing files, stamping and V; and, on the same description files, the same
# standard output bytes and the same stamped file bytes as the Linux pdrchk.exe.
#
# usage: wine_e2e.sh WINDOWS_EXE LINUX_EXE EXAMPLE_PDR
# LINUX_EXE is the Linux program of the ci build (cmake --workflow --preset ci, which
# scripts/check runs first); without it the test fails rather than compare nothing.
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/wine_common.sh"

need_linux_build wine_e2e pdrchk.exe "${2:-}"
windows_exe=$(realpath "$1")
linux_exe=$(realpath "$2")
example=$(realpath "$3")

lacks() { ! grep -q "$1" "$2"; }

make_scratch

banner='PDRCHK  Ver. 1.0B   README.PDR layout checker, free to copy'

# run_windows DIR [ARGS...]: runs the Windows program in DIR; output in DIR.out
run_windows() {
    local dir=$1
    shift
    (cd "$dir" && timeout 60 "$wine" "$scratch/win/pdrchk.exe" "$@" > "$dir.out" 2> /dev/null)
}
run_linux() {
    local dir=$1
    shift
    (cd "$dir" && timeout 20 "$linux_exe" "$@" > "$dir.out" 2> /dev/null)
}

mkdir -p "$scratch/win"
cp "$windows_exe" "$scratch/win/pdrchk.exe"

crlf() { printf '%s\r\n' "$@"; }

# --- Output bytes hold CR LF line ends only, no doubled CR, no BEL.
clean_output() {
    local file=$1
    ! grep -q $'\a' "$file" && ! grep -q $'\r\r' "$file" &&
        [ "$(tr -cd '\n' < "$file" | wc -c)" -eq "$(grep -c $'\r$' "$file")" ]
}

# --- Side by side on the same description files.
make_cases() {
    local cases=$scratch/cases
    mkdir -p "$cases"
    cp "$example" "$cases/example"
    sed 's/:VERSION: 1.0B/:VERSION:/; s/:PART NUMBER: 1/:PART NUMBER: 0/; s/:SUGGESTED BBS NAME: PDRCHK.ZIP/:SUGGESTED BBS NAME: PDRCHK/' \
        "$example" > "$cases/faulty"
    : > "$cases/empty"
    tr -d '\r' < "$example" > "$cases/lf-only"
    { cat "$example"; printf '\x1aold data kept\r\n\x1a'; } > "$cases/early-ctrl-z"
    { cat "$example"; printf '     a closing note'; } > "$cases/no-final-line-end"
    { cat "$example"; printf '\x1a%.0s' $(seq 1 300); } > "$cases/ctrl-z-tail"
    head -c 2000 "$example" > "$cases/cut-off"
    crlf "     $(printf 'x%.0s' $(seq 1 80))" > "$cases/long-line"
}

make_cases
for case_file in "$scratch"/cases/*; do
    name=$(basename "$case_file")
    for side in linux windows; do
        mkdir -p "$scratch/$side/$name"
        cp "$case_file" "$scratch/$side/$name/README.PDR"
    done
    # A normal run (which may stamp), then V, then a normal run again.
    for round in 1 2 3; do
        args=()
        [ "$round" -eq 2 ] && args=(V)
        run_linux "$scratch/linux/$name" "${args[@]}"
        run_windows "$scratch/windows/$name" "${args[@]}"
        check "$name round $round: same output" \
            cmp -s "$scratch/linux/$name.out" "$scratch/windows/$name.out"
        check "$name round $round: same file" \
            cmp -s "$scratch/linux/$name/README.PDR" "$scratch/windows/$name/README.PDR"
        check "$name round $round: clean output" clean_output "$scratch/windows/$name.out"
    done
done
check "the example was stamped" grep -q 'Verified # :' "$scratch/windows/example/README.PDR"

# --- Start-up on Windows.
mkdir -p "$scratch/here"
cp "$example" "$scratch/here/README.PDR"
run_windows "$scratch/here"
check "stamps README.PDR in the current folder" \
    grep -q $'^PDRCHK successfuly verified README.PDR\r$' "$scratch/here.out"
run_windows "$scratch/here" /v
check "re-verifies with /v" grep -q $'^Verification ID is : ' "$scratch/here.out"

mkdir -p "$scratch/elsewhere"
cp "$example" "$scratch/win/README.PDR"
run_windows "$scratch/elsewhere"
check "finds README.PDR beside the executable, upper-cased path with backslashes" \
    grep -q $'^PDRCHK successfuly verified [A-Z]:\\\\.*\\\\WIN\\\\README.PDR\r$' "$scratch/elsewhere.out"
check "the one beside the executable was stamped" grep -q 'Verified # :' "$scratch/win/README.PDR"
rm "$scratch/win/README.PDR"

run_windows "$scratch/elsewhere"
check "no README.PDR anywhere" \
    cmp -s "$scratch/elsewhere.out" <(crlf 'PDRCHK did NOT find the README.PDR file' "$banner")

mkdir -p "$scratch/dir/README.PDR"
run_windows "$scratch/dir"
check "a directory named README.PDR does not count" \
    cmp -s "$scratch/dir.out" <(crlf 'PDRCHK did NOT find the README.PDR file' "$banner")

mkdir -p "$scratch/renamed"
cp "$example" "$scratch/renamed/README.PDR"
cp "$scratch/win/pdrchk.exe" "$scratch/renamed/check.exe"
(cd "$scratch/renamed" && timeout 60 "$wine" ./check.exe > ../renamed.out 2> /dev/null)
check "refuses another file name" \
    cmp -s "$scratch/renamed.out" <(crlf 'PDRCHK must have the file name PDRCHK.EXE' "$banner")

run_windows "$scratch/here" "/V" "V"
check "refuses /V V" \
    cmp -s "$scratch/here.out" <(crlf 'PDRCHK detected an invalid command line option' "$banner")

mkdir -p "$scratch/hidden"
cp "$example" "$scratch/hidden/README.PDR"
(cd "$scratch/hidden" && "$wine" cmd /c attrib +h +s README.PDR > /dev/null 2>&1)
run_windows "$scratch/hidden"
check "a hidden system file counts" \
    grep -q $'^PDRCHK successfuly verified README.PDR\r$' "$scratch/hidden.out"

# Root writes through any file mode: the read-only case runs as an unprivileged user, with a
# Wine prefix of its own.
if [ "$(id -u)" -ne 0 ] || { command -v setpriv > /dev/null && id nobody > /dev/null 2>&1; }; then
    locked=$scratch/locked
    mkdir -p "$locked/prefix"
    cp "$scratch/win/pdrchk.exe" "$example" "$locked/"
    cp "$example" "$locked/README.PDR"
    chmod a+rx "$scratch"
    chmod -R a+rwX "$locked"
    chmod 444 "$locked/README.PDR"
    as_user=()
    if [ "$(id -u)" -eq 0 ]; then
        chown nobody "$locked/prefix"
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    (cd "$locked" && timeout 120 "${as_user[@]}" env HOME="$locked" WINEPREFIX="$locked/prefix" \
        "$wine" ./pdrchk.exe > "$locked.out" 2> "$locked.err")
    [ -s "$locked.out" ] || cat "$locked.err"
    check "a read-only file is reported" grep -q \
        $'^PDRCHK could not write the stamp into README.PDR, the file is unchanged\r$' "$locked.out"
    check "a read-only file is left as it was" cmp -s "$locked/README.PDR" "$example"
    check "no success line after a failed stamp" lacks 'successfuly' "$locked.out"
else
    echo "running as root without setpriv or user nobody: read-only case skipped"
fi

finish windows_e2e

#!/usr/bin/env bash
# The Windows pdrchk.exe under Wine, on the ways a stamp is written: through a stamped copy
# renamed over the file (data behind an early Ctrl-Z), also behind a symbolic link; not at all
# into a read-only file; and not a second time.
#
# usage: wine_write_test.sh WINDOWS_EXE EXAMPLE_PDR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_common.sh"

windows_exe=$(realpath "$1")
example=$(realpath "$2")
make_scratch
mkdir -p "$scratch/win"
cp "$windows_exe" "$scratch/win/pdrchk.exe"

# run DIR [ARGS...]: runs the program in DIR; output in DIR.out
run() {
    local dir=$1
    shift
    (cd "$dir" && timeout 60 "$wine" "$scratch/win/pdrchk.exe" "$@" > "$dir.out" 2> /dev/null)
}
crlf() { printf '%s\r\n' "$@"; }
# The attribute letters that Wine's attrib shows for a file, without its path.
attributes() { (cd "$(dirname "$1")" && "$wine" cmd /c attrib "$(basename "$1")" 2> /dev/null |
    sed 's/[A-Za-z]:\\.*//'); }
only_file_is() { [ "$(ls -A "$1")" = "$2" ]; }
not_hidden() { [[ "$(attributes "$1")" != *H* ]]; }
lacks() { ! grep -q "$1" "$2"; }

banner='PDRCHK  Ver. 1.0B   README.PDR layout checker, free to copy'
tail_data=$'\x1aold data kept\r\n\x1a'
{ cat "$example"; printf '%s' "$tail_data"; } > "$scratch/early-ctrl-z"
example_size=$(stat -c %s "$example")
tail_size=${#tail_data}

# A stamped file: the example, then the three stamp lines, then the kept data as it was.
stamped_through_copy() {
    local file=$1 size
    size=$(stat -c %s "$file")
    cmp -s <(head -c "$example_size" "$file") "$example" &&
        cmp -s <(tail -c "$tail_size" "$file") <(printf '%s' "$tail_data") &&
        head -c $((size - tail_size)) "$file" | tail -c +$((example_size + 1)) \
            > "$scratch/stamp-lines" &&
        [ "$(grep -c $'\r$' "$scratch/stamp-lines")" -eq 3 ] &&
        grep -q 'Verified # :' "$scratch/stamp-lines"
}

# --- Data behind an early Ctrl-Z: stamped through a copy, which leaves nothing behind.
mkdir -p "$scratch/copy"
cp "$scratch/early-ctrl-z" "$scratch/copy/README.PDR"
run "$scratch/copy"
check "stamps a file with data behind an early Ctrl-Z" \
    grep -q $'^PDRCHK successfuly verified README.PDR\r$' "$scratch/copy.out"
check "the kept data is byte for byte as it was" stamped_through_copy "$scratch/copy/README.PDR"
check "no copy is left in the folder" only_file_is "$scratch/copy" README.PDR
check "the stamped file is not left hidden" not_hidden "$scratch/copy/README.PDR"
cp "$scratch/copy/README.PDR" "$scratch/copy.stamped"
run "$scratch/copy"
check "a second run refuses to stamp again" cmp -s "$scratch/copy.out" \
    <(crlf "PDR file previously verified, use 'V' option" "$banner")
check "a second run leaves the file alone" cmp -s "$scratch/copy/README.PDR" "$scratch/copy.stamped"

# --- Behind a symbolic link, the file it leads to is replaced and the link stays.
mkdir -p "$scratch/link/data"
cp "$scratch/early-ctrl-z" "$scratch/link/data/real.pdr"
ln -s data/real.pdr "$scratch/link/README.PDR"
run "$scratch/link"
check "stamps through a symbolic link" \
    grep -q $'^PDRCHK successfuly verified README.PDR\r$' "$scratch/link.out"
check "the link is still a link" test -L "$scratch/link/README.PDR"
check "the file behind the link is stamped" \
    cmp -s "$scratch/link/data/real.pdr" "$scratch/copy.stamped"
check "no copy is left beside the file behind the link" only_file_is "$scratch/link/data" real.pdr

# --- A read-only file is not written, not even through a copy. Under root, Wine opens it for
# writing all the same, and the program itself refuses: "the file is read-only"; otherwise the
# system's own reason stands there.
mkdir -p "$scratch/readonly"
cp "$scratch/early-ctrl-z" "$scratch/readonly/README.PDR"
(cd "$scratch/readonly" && "$wine" cmd /c attrib +r README.PDR > /dev/null 2>&1)
if [[ "$(attributes "$scratch/readonly/README.PDR")" == *R* ]]; then
    run "$scratch/readonly"
    check "a read-only file is reported" \
        grep -q $'^PDRCHK could not write the stamp into README.PDR, the file is unchanged\r$' \
        "$scratch/readonly.out"
    check "with the reason" grep -Eq $'^(the file is read-only|Access (is )?denied)\r$' \
        "$scratch/readonly.out"
    check "a read-only file is left as it was" \
        cmp -s "$scratch/readonly/README.PDR" "$scratch/early-ctrl-z"
    check "no copy is left beside a read-only file" only_file_is "$scratch/readonly" README.PDR
    check "no success line after a failed stamp" lacks successfuly "$scratch/readonly.out"
else
    echo "this Wine's attrib cannot set the read-only attribute: read-only case skipped"
fi

finish windows_write

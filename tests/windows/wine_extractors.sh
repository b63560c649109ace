#!/usr/bin/env bash
# The Windows pdrlint.exe reading an ARJ through 7z.exe under Wine. Debian has no Windows
# 7-Zip, so 7z.exe is the stand-in of tests/windows/fake_7z.cpp, replaying what the real 7zz
# answered for the same archive (made here by Debian's arj):
#  - the rows are the Linux pdrlint's with the real 7zz, "\" between folders aside, whether
#    7z.exe is found beside pdrlint.exe or on the PATH;
#  - without 7z.exe the row says to install it, as on Linux without 7zz;
#  - a 7z.exe that fails (naming the archive), hangs, crashes or floods costs the archive one
#    row with the reason, and the other submission keeps its verdict;
#  - the archive's name is held while 7z.exe reads it: 7z.exe cannot rename it;
#  - what 7z.exe starts ends with its job.
#
# usage: wine_extractors.sh WINDOWS_PDRLINT WINDOWS_READER FAKE_7Z LINUX_PDRLINT EXAMPLE_PDR
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/wine_common.sh"

need_linux_build wine_extractors pdrlint "${4:-}"
for tool in arj 7zz; do
    if ! command -v "$tool" > /dev/null; then
        echo "wine_extractors: $tool is not installed (scripts/install-deps all)" >&2
        exit 1
    fi
done
windows_exe=$(realpath "$1")
windows_reader=$(realpath "$2")
fake_7z=$(realpath "$3")
linux_exe=$(realpath "$4")
example=$(realpath "$5")
# A space in every path that 7z.exe is given, for the quoting of its command line.
make_scratch "${TMPDIR:-/tmp}/wine extractors.XXXXXX"
chmod 755 "$scratch"  # run as root, the Linux pdrlint runs its extractor as nobody
cd "$scratch" || exit 1

# One ARJ holding a description and a file of its list, and one submission in a folder.
mkdir -p source IN/A app tools
cp "$example" source/README.PDR
: > source/TEMPLATE.PDR
(cd source && arj a GOOD.ARJ TEMPLATE.PDR README.PDR > /dev/null) ||
    { echo "wine_extractors: arj could not pack"; exit 1; }
mv source/GOOD.ARJ IN/
cp "$example" IN/A/README.PDR
: > IN/A/TEMPLATE.PDR

cp "$windows_exe" app/pdrlint.exe
cp "$windows_reader" app/pdrlint-reader.exe
record_for() { # record_for FOLDER: the real 7zz's answers for IN/GOOD.ARJ, beside FOLDER/7z.exe
    cp "$fake_7z" "$1/7z.exe"
    cp IN/GOOD.ARJ "$1/fake-7z.archive"
    7zz l -slt -tarj -sccUTF-8 -- IN/GOOD.ARJ > "$1/fake-7z.listing"
    7zz x -so -tarj -spd -sccUTF-8 -bd -y -- IN/GOOD.ARJ README.PDR > "$1/fake-7z.entry"
    echo replay > "$1/fake-7z.mode"
}

# Only "\" between folders and the CR LF of Windows may differ.
comparable() { tr -d '\r' | tr '\\' '/'; }
windows_rows() { # windows_rows REPORT [pdrlint's options...]
    local report=$1
    shift
    timeout 120 "$wine" app/pdrlint.exe -r IN --sort --summary-only --report="$report" "$@" \
        > "$report.out" 2>&1
}
linux_rows() { # linux_rows REPORT PATH
    PATH=$2 "$linux_exe" -r IN --sort --summary-only --report="$1" > "$1.out" 2>&1
}
same_rows() { cmp -s <(comparable < "$1") <(comparable < "$2"); }

# Beside pdrlint.exe, as 7zz on Linux.
record_for app
linux_rows linux.csv "$PATH"
windows_rows beside.csv
check "the rows of 7z.exe beside pdrlint.exe are the Linux rows with 7zz" \
    same_rows beside.csv linux.csv
check "the ARJ's description was read" grep -q '^IN/GOOD.ARJ!README.PDR,pass,' linux.csv

# On the PATH, and not beside.
rm app/7z.exe
record_for tools
WINEPATH=$(winepath -w tools 2> /dev/null) windows_rows on-path.csv
check "the rows of 7z.exe on the PATH are the Linux rows with 7zz" \
    same_rows on-path.csv linux.csv
rm -r tools

# Nowhere.
mkdir empty
linux_rows linux-none.csv "$scratch/empty"
windows_rows none.csv
check "without 7z.exe the rows are the Linux rows without 7zz" same_rows none.csv linux-none.csv
check "without 7z.exe the row says to install it" grep -q \
    '^IN\\GOOD.ARJ,unreadable,,0,0,,,an ARJ archive; install 7zip to read it,IN\\GOOD.ARJ' \
    none.csv

# A 7z.exe that fails says what 7zz would: its words of the archive's name are the same.
record_for app
echo fail > app/fake-7z.mode
cat > empty/7zz << 'SCRIPT'
#!/bin/sh
echo "ERROR: $6 : no such luck" >&2
exit 2
SCRIPT
chmod +x empty/7zz
linux_rows linux-fail.csv "$scratch/empty"
windows_rows fail.csv
check "a failing 7z.exe gives the Linux row of a failing 7zz" same_rows fail.csv linux-fail.csv

other='IN\A\README.PDR,pass,,0,0,,,,IN\A'
arj_row() { printf 'IN\\GOOD.ARJ,unreadable,,0,0,,,%s,IN\\GOOD.ARJ' "$1"; }
# Only the hang waits for its time limit; the others get one that a loaded machine keeps to.
for case in "hang|2|7zz took more than 2 s" \
    "crash|30|7zz crashed (EXCEPTION_ACCESS_VIOLATION)" \
    "flood|30|7zz listed more than 64 MiB of names" \
    "move|30|7zz: it kept its name"; do
    IFS='|' read -r mode limit reason <<< "$case"
    echo "$mode" > app/fake-7z.mode
    windows_rows "$mode.csv" --archive-timeout "$limit"
    rows_as_expected() {
        cmp -s <(tr -d '\r' < "$mode.csv" | tail -n +2) \
            <(printf '%s\n%s\n' "$other" "$(arj_row "$reason")")
    }
    check "a 7z.exe that does '$mode' costs its archive one row" rows_as_expected
done
# A 7z.exe that starts another: Windows refuses the second process of the job; Wine does not
# (nor does it keep the job's memory limit), but the job still ends both at the time limit.
echo spawn > app/fake-7z.mode
windows_rows spawn.csv --archive-timeout 2
spawn_row() {
    grep -Eq '^IN\\GOOD.ARJ,unreadable,,0,0,,,7zz(: started no other| took more than 2 s),' \
        <(tr -d '\r' < spawn.csv)
}
check "a 7z.exe that starts another costs its archive one row" spawn_row
hanging_left() { pgrep -f '7z.exe --hang' > /dev/null; }
for _ in $(seq 50); do hanging_left || break; sleep 0.1; done
nothing_left() { ! hanging_left; }
check "what a 7z.exe started ends with it" nothing_left

kept_its_name() { [ -f IN/GOOD.ARJ ] && [ ! -e IN/GOOD.ARJ.MOVED ]; }
check "the archive kept its name" kept_its_name

if [ "$failed" -ne 0 ]; then
    for shown in linux.csv beside.csv on-path.csv none.csv linux-fail.csv fail.csv \
        hang.csv crash.csv flood.csv move.csv spawn.csv beside.csv.out; do
        echo "--- $shown"; head -20 "$shown"
    done
fi
finish wine_extractors

#!/usr/bin/env bash
# The Windows pdrlint.exe under Wine on a real tree of submissions, side by side with the
# Linux pdrlint: the same findings in the same order, the same report and the same exit
# status, with "\" between folders on Windows; and archives, read by pdrlint-reader.exe as
# on Linux (or, in a build without libarchive, refused plainly).
#
# usage: wine_pdrlint.sh WINDOWS_PDRLINT LINUX_PDRLINT EXAMPLE_PDR
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/wine_common.sh"

need_linux_build wine_pdrlint pdrlint "${2:-}"
windows_exe=$(realpath "$1")
linux_exe=$(realpath "$2")
example=$(realpath "$3")
make_scratch
cd "$scratch" || exit 1

# Three submissions in folders: one passing with its listed files, one failing under a
# lower-case name, one with LF line ends two folders down (below a folder of folders only, which
# groups submissions); and a file of the program's own.
mkdir -p tree/good tree/bad tree/deep/inner
cp "$example" tree/good/README.PDR
for listed in TEMPLATE.PDR; do : > "tree/good/$listed"; done
sed 's/:VERSION: 1.0B/:VERSION:/' "$example" > tree/bad/readme.pdr
tr -d '\r' < "$example" > tree/deep/inner/README.PDR
printf 'PK\x05\x06%018d' 0 | tr 0 '\0' > PROG.ZIP  # an empty zip archive

# The run's time is the one thing that may differ; "\" becomes "/" to compare, and the
# Windows text's CR LF line ends become LF.
comparable() { tr -d '\r' | sed -E 's/; [0-9.]+ s$/; T s/' | tr '\\' '/'; }

timeout 120 "$wine" "$windows_exe" -r tree -j 2 --sort --report=windows.csv \
    > windows.out 2> windows.err
windows_status=$?
timeout 60 "$linux_exe" -r tree -j 2 --sort --report=linux.csv > linux.out 2> linux.err
linux_status=$?

check "the same exit status ($windows_status, $linux_status)" [ "$windows_status" -eq "$linux_status" ]
check "exit status 1 for the failing descriptions" [ "$windows_status" -eq 1 ]
check "the same findings in the same order" \
    cmp -s <(comparable < windows.out) <(comparable < linux.out)
check "the same report" cmp -s <(comparable < windows.csv) <(comparable < linux.csv)
check "folders are named with backslashes" grep -q 'tree\\bad\\readme.pdr:3:' windows.out
check "text lines end in CR LF on Windows" \
    [ "$(grep -c $'\r$' windows.out)" -eq "$(wc -l < windows.out)" ]
check "three descriptions in three folders" \
    grep -q '^3 descriptions in 3 folders: 1 pass, 0 stamped, 2 fail; ' windows.out

# Archives are read as on Linux, through pdrlint-reader.exe: the same text for an empty zip
# named on the command line, and the same row for one found in a tree. A build without
# libarchive (no reader beside pdrlint.exe) refuses them plainly instead.
mkdir -p intake/good
cp tree/good/* intake/good/
cp PROG.ZIP intake/
timeout 60 "$wine" "$windows_exe" PROG.ZIP > archive.out 2> archive.err
archive_status=$?
timeout 120 "$wine" "$windows_exe" -r intake --report=intake.csv > intake.out 2> intake.err
intake_status=$?
if [ -e "$(dirname "$windows_exe")/pdrlint-reader.exe" ]; then
    "$linux_exe" PROG.ZIP > linux-archive.out 2> linux-archive.err
    linux_archive_status=$?
    check "an archive named exits as on Linux ($archive_status)" \
        [ "$archive_status" -eq "$linux_archive_status" ]
    check "an archive named gives what it gives on Linux" \
        cmp -s <(comparable < archive.out) <(comparable < linux-archive.out)
    "$linux_exe" -r intake --report=linux-intake.csv > linux-intake.out 2> linux-intake.err
    linux_intake_status=$?
    check "an archive found in a tree ends the run as on Linux ($intake_status)" \
        [ "$intake_status" -eq "$linux_intake_status" ]
    check "an archive found in a tree has the row it has on Linux" \
        cmp -s <(comparable < intake.csv) <(comparable < linux-intake.csv)
    check "no archive is refused for want of support" \
        bash -c '! grep -q "archives are not supported" intake.csv intake.err archive.err'
else
    check "an archive exits 2" [ "$archive_status" -eq 2 ]
    check "an archive is refused plainly" \
        grep -q '^pdrlint.exe: archives are not supported in this build' archive.err
    check "an archive found in a tree fails the run ($intake_status)" [ "$intake_status" -eq 1 ]
    check "an archive found in a tree is named" \
        grep -q '^pdrlint: intake\\PROG.ZIP: archives are not supported in this build' intake.err
    check "an archive found in a tree has its row" \
        grep -q '^intake\\PROG.ZIP,unreadable,.*,archives are not supported in this build' intake.csv
fi

if [ "$failed" -ne 0 ]; then
    echo "--- windows.out"; cat windows.out
    echo "--- linux.out"; cat linux.out
    echo "--- windows.err"; cat windows.err
fi
finish wine_pdrlint

#!/usr/bin/env bash
# The Windows pdrlint.exe reading archives under Wine through pdrlint-reader.exe:
#  - an intake of a few hundred submissions (bench/vendor_corpus.py, half of them ZIP
#    archives) gives the Linux pdrlint's findings, summary and report, "\" between folders
#    aside;
#  - names inside archives: a UTF-8 name, and a name in the OEM code page (CP437) of an archive
#    that names no charset, shown as the console shows it;
#  - the reader of the tests (pdrlint-reader-test.exe, copied beside pdrlint.exe as the
#    reader) that crashes, aborts, loops, allocates without end, opens a file or breaks the
#    protocol: each costs its archive one row with the reason, and every other submission
#    keeps its verdict;
#  - libarchive's own test archives give the Linux rows;
#  - pdrlint killed while its reader works: the job object ends the reader with it.
#
# usage: wine_archives.sh WINDOWS_PDRLINT WINDOWS_READER_TEST LINUX_PDRLINT LINUX_PDRCHK REPO
set -uo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/wine_common.sh"

for native in "${3:-}" "${4:-}"; do need_linux_build wine_archives build "$native"; done
windows_exe=$(realpath "$1")
reader_test=$(realpath "$2")
linux_exe=$(realpath "$3")
linux_pdrchk=$(realpath "$4")
repo=$(realpath "$5")
readonly kSubmissions=300

make_scratch
cd "$scratch" || exit 1

# Only the run's time and the folder separator may differ; the CR LF of the Windows text
# becomes LF.
comparable() { tr -d '\r' | sed -E 's/; [0-9.]+ s$/; T s/' | tr '\\' '/'; }

mkdir corpus-tmp
TMPDIR=$scratch/corpus-tmp python3 "$repo/bench/vendor_corpus.py" "$repo/examples/README.PDR" \
    "$linux_pdrchk" intake "$kSubmissions" > corpus.out ||
    { echo "wine_archives: the corpus could not be made"; cat corpus.out; exit 1; }
timeout 600 "$wine" "$windows_exe" -r intake -j 4 --sort --report=windows.csv \
    > windows.out 2> windows.err
windows_status=$?
"$linux_exe" -r intake -j 4 --sort --report=linux.csv > linux.out 2> linux.err
linux_status=$?
check "the intake's exit status as on Linux ($windows_status, $linux_status)" \
    [ "$windows_status" -eq "$linux_status" ]
check "the intake's findings as on Linux" \
    cmp -s <(comparable < windows.out) <(comparable < linux.out)
check "the intake's report as on Linux" \
    cmp -s <(comparable < windows.csv) <(comparable < linux.csv)
check "the intake's archives were read" \
    grep -q "^$kSubmissions descriptions in 150 archives and 150 folders: " windows.out

# A name the archive marks as UTF-8, and one in CP437 without the mark (as DOS wrote them):
# made with Python's zipfile, the second by putting the CP437 bytes in place of ASCII ones.
mkdir names
python3 - "$repo/examples/README.PDR" << 'EOF'
import io, sys, zipfile
description = open(sys.argv[1], "rb").read()
with zipfile.ZipFile("names/UTF8.ZIP", "w") as archive:
    archive.writestr("DÉMO/README.PDR", description)
packed = io.BytesIO()
with zipfile.ZipFile(packed, "w") as archive:
    archive.writestr("XXRGER/README.PDR", description)
open("names/OEM.ZIP", "wb").write(packed.getvalue().replace(b"XXRGER", "ÄäRGER".encode("cp437")))
EOF
timeout 120 "$wine" "$windows_exe" -r names --sort --report=names.csv > names.out 2> names.err
check "a UTF-8 name inside an archive" grep -q '^names\\UTF8.ZIP!DÉMO/README.PDR,pass,' names.csv
check "a CP437 name inside an archive, as the console shows it" \
    grep -q '^names\\OEM.ZIP!ÄäRGER/README.PDR,pass,' names.csv

# The reader of the tests in the reader's place.
mkdir -p app hostile/A
cp "$windows_exe" app/pdrlint.exe
cp "$reader_test" app/pdrlint-reader.exe
cp "$repo/examples/README.PDR" "$repo/examples/TEMPLATE.PDR" hostile/A/
cp names/UTF8.ZIP hostile/GOOD1.ZIP
cp names/UTF8.ZIP hostile/GOOD2.ZIP
for command in crash abort loop allocate open garbage; do
    printf 'PDRLINT-READER-TEST %s\n' "$command" > "hostile/${command^^}.ZIP"
done
timeout 120 "$wine" app/pdrlint.exe -r hostile --report=hostile.csv --summary-only -j 2 \
    --archive-timeout 2 --archive-memory 128 > hostile.out 2> hostile.err
hostile_status=$?
check "a failing reader fails the run ($hostile_status)" [ "$hostile_status" -eq 1 ]
check "every submission is counted" grep -q \
    '^3 descriptions in 8 archives and 1 folder: 3 pass, 0 stamped, 0 fail; 9 submissions: 3 with descriptions, 6 unreadable; ' \
    hostile.out
row() { grep -qF "$1" hostile.csv; }
others_pass() {
    row 'hostile\A\README.PDR,pass,' && row 'hostile\GOOD1.ZIP!DÉMO/README.PDR,pass,' &&
        row 'hostile\GOOD2.ZIP!DÉMO/README.PDR,pass,'
}
check "the other submissions keep their verdicts" others_pass
check "a crash costs one row" \
    row 'hostile\CRASH.ZIP,unreadable,,0,0,,,the archive reader crashed (EXCEPTION_ACCESS_VIOLATION),'
check "an abort costs one row, named as on Linux" \
    row 'hostile\ABORT.ZIP,unreadable,,0,0,,,the archive reader crashed (SIGABRT),'
check "a loop costs one row" row 'hostile\LOOP.ZIP,unreadable,,0,0,,,the archive reader took more than 2 s,'
check "the job's memory limit holds" \
    row 'hostile\ALLOCATE.ZIP,unreadable,,0,0,,,the archive reader needed more than 128 MiB,'
check "a broken protocol costs one row" \
    row "hostile\\GARBAGE.ZIP,unreadable,,0,0,,,the archive reader sent what the protocol does not allow (an entry's bytes outside any entry),"
# A low-integrity process may still read what the user may read (and Wine keeps no file
# ACLs): the reader opens no file by name, but nothing stops it. The row says which it was.
check "an open by name costs one row" row 'hostile\OPEN.ZIP,unreadable,,0,0,,,the sandbox '

# libarchive's own test archives (Debian's source package, scripts/install-deps all), decoded
# from their .uu files: the rows of the Linux pdrlint, but for the two LHA archives whose CP932
# names the Linux reader cannot convert and Windows can.
libarchive_tests=$(compgen -G "/var/cache/pdrchk/libarchive-source/libarchive-*/libarchive/test" | head -1)
if [ -n "$libarchive_tests" ]; then
    mkdir libarchive-tests
    python3 - "$libarchive_tests" libarchive-tests << 'EOF'
import binascii, glob, os, sys
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.uu"))):
    decoded, inside = bytearray(), False
    for line in open(path, "rb"):
        if line.startswith(b"begin "):
            inside = True
        elif line.strip() == b"end":
            break
        elif inside:
            try:
                decoded += binascii.a2b_uu(line)
            except binascii.Error:  # padding past the line's count, as some encoders write
                decoded += binascii.a2b_uu(line[: (((line[0] - 32) & 63) * 4 + 5) // 3])
    open(os.path.join(sys.argv[2], os.path.basename(path)[:-3]), "wb").write(decoded)
EOF
    timeout 600 "$wine" "$windows_exe" -r libarchive-tests --report=libarchive-windows.csv \
        --summary-only -j 4 > libarchive-windows.out 2>&1
    "$linux_exe" -r libarchive-tests --report=libarchive-linux.csv --summary-only -j 4 \
        > libarchive-linux.out 2>&1
    cp932='_filename_(cp932|utf16)[.]lzh,'
    same_rows() {
        cmp -s <(comparable < libarchive-windows.csv | grep -Ev "$cp932" | sort) \
            <(comparable < libarchive-linux.csv | grep -Ev "$cp932" | sort)
    }
    check "libarchive's test archives give the Linux rows" same_rows
    cp932_read() {
        [ "$(grep -Ec "${cp932}no-description,.*,no README.PDR in this archive," \
            libarchive-windows.csv)" -eq 2 ]
    }
    check "CP932 names are read on Windows" cp932_read
else
    echo "wine_archives: libarchive's source is not in /var/cache/pdrchk" \
        "(scripts/install-deps all): its test archives are not read"
fi

# pdrlint ended with a reader at work (kill -9, so nothing of pdrlint's own runs): the job's
# last handle closes with it, and the job ends the reader. The reader is told by its memory
# argument, which no other run uses.
mkdir -p orphan
cp hostile/LOOP.ZIP orphan/
readonly kOrphanMib=77
reader_of_this_run() { pgrep -f "pdrlint-reader.exe --memory $((kOrphanMib * 1024 * 1024)) " > /dev/null; }
"$wine" app/pdrlint.exe -r orphan --archive-timeout 60 --archive-memory "$kOrphanMib" \
    > orphan.out 2>&1 &
orphan_run=$!
for _ in $(seq 100); do reader_of_this_run && break; sleep 0.1; done
check "the reader of a run that is killed was started" reader_of_this_run
kill -9 "$orphan_run"
wait "$orphan_run" 2> /dev/null
for _ in $(seq 100); do reader_of_this_run || break; sleep 0.1; done
reader_gone() { ! reader_of_this_run; }
check "a reader ends with its pdrlint (the job's handle closed)" reader_gone

if [ "$failed" -ne 0 ]; then
    for shown in windows.err corpus.out names.csv hostile.out hostile.err hostile.csv; do
        echo "--- $shown"; head -40 "$shown"
    done
    diff <(comparable < windows.csv) <(comparable < linux.csv) | head -20
fi
finish wine_archives

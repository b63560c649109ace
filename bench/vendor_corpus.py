#!/usr/bin/env python3
"""Makes a vendor's intake of submissions for the benchmarks: see vendor_corpus.sh.

    vendor_corpus.py EXAMPLE PDRCHK_EXE DIR COUNT

Every submission is a copy of the example description with the program's name (six letters)
replaced by a name of its own, so lengths and the layout stay those of a passing file, and the
files that its list names (the program, the layout guide, the manual page) beside it. Half are
folders, half ZIP archives (half of those with the files under a top folder). Of every ten
submissions, one is stamped by pdrchk.exe itself and one is broken in one of several ways; the
other eight pass unstamped.
"""

import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
import zipfile

OWN_NAME = b"PDRCHK"


def name_of(index):
    """Six capital letters, different for every index below 26**6."""
    letters = []
    for _ in range(6):
        index, digit = divmod(index, 26)
        letters.append(chr(ord("A") + digit))
    return "".join(reversed(letters)).encode()


# The ways a vendor's submissions fail, each a change of the passing text. Every one makes
# pdrchk.exe refuse the file; the corpus script checks that with pdrlint afterwards.
def too_long(text):
    line = b"     :KEYWORDS: README.PDR, description, checker, stamp, distribution\r\n"
    return text.replace(line, line[:-2] + b", archives, vendors\r\n")


def missing_value(text):
    return text.replace(b":VERSION: 1.0B\r\n", b":VERSION:\r\n")


def lf_ends(text):
    return text.replace(b"\r\n", b"\n")


def bad_margin(text):
    return text.replace(b"\r\n     Less than", b"\r\n    Less than")


def tab_margin(text):
    return text.replace(b"\r\n     Less than", b"\r\n\tLess than")


def extra_empty_line(text):
    return text.replace(b":VERSION: 1.0B\r\n\r\n", b":VERSION: 1.0B\r\n\r\n\r\n")


def bad_type(text):
    return text.replace(b"(S,P,F,C): F\r\n", b"(S,P,F,C): X\r\n")


def bad_part(text):
    return text.replace(b":PART NUMBER: 1\r\n", b":PART NUMBER: 0\r\n")


def too_many_lines(text):
    anchor = b":ASP DISTRIBUTION/AUTHORIZATION INFO:\r\n"
    return text.replace(anchor, anchor + b"     Distributors may copy this program freely.\r\n" * 240)


FAULTS = [too_long, missing_value, lf_ends, bad_margin, tab_margin, extra_empty_line, bad_type,
          bad_part, too_many_lines]


def kind_of(index):
    """pass, stamped or fail; folders and archives get each kind alike."""
    slot = (index // 2) % 10
    return "stamped" if slot == 3 else "fail" if slot == 7 else "pass"


def stamp(pdrchk, text):
    """The bytes of the description once pdrchk.exe has stamped it in a folder of its own."""
    with tempfile.TemporaryDirectory(dir=os.environ.get("TMPDIR")) as folder:
        path = os.path.join(folder, "README.PDR")
        with open(path, "wb") as out:
            out.write(text)
        run = subprocess.run([pdrchk], cwd=folder, capture_output=True, check=True)
        if b"successfuly verified" not in run.stdout:
            sys.exit("vendor_corpus: pdrchk.exe did not stamp a passing copy:\n" +
                     run.stdout.decode(errors="replace"))
        with open(path, "rb") as stamped:
            return stamped.read()


def files_of(index, name, description):
    """The submission's files: name -> bytes. Small, some compressible and one not."""
    rng = random.Random(index)
    manual = b".TH %s 1\n.SH NAME\n%s \\- a program\n" % (name, name)
    return {
        "README.PDR": description,
        name.decode() + ".EXE": b"MZ" + rng.randbytes(rng.randrange(1500, 6000)),
        "READPDR.FMT": b"     How to lay out README.PDR.\r\n" * rng.randrange(10, 60),
        name.decode() + ".1": manual * rng.randrange(5, 30),
    }


def write_submission(root, index, files):
    # Runs of five to a vendor: each vendor has folders and archives of every kind.
    vendor = os.path.join(root, "vendor-%02d" % ((index // 5) % 50))
    base = os.path.join(vendor, "sub-%05d" % index)
    if index % 2 == 0:
        os.makedirs(base)
        for file_name, data in files.items():
            with open(os.path.join(base, file_name), "wb") as out:
                out.write(data)
        return
    # Half of the archives hold their files under a folder, as many packers make them.
    os.makedirs(vendor, exist_ok=True)
    top = "" if index % 4 == 1 else "sub-%05d/" % index
    with zipfile.ZipFile(base + ".zip", "w", zipfile.ZIP_DEFLATED) as archive:
        for file_name, data in files.items():
            archive.writestr(top + file_name, data)


def main():
    example, pdrchk, root, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    with open(example, "rb") as source:
        text = source.read()
    if text.count(OWN_NAME) == 0:
        sys.exit("vendor_corpus: the example does not name its program " + OWN_NAME.decode())
    descriptions = {}
    for index in range(count):
        name = name_of(index)
        own = text.replace(OWN_NAME, name)
        kind = kind_of(index)
        if kind == "fail":
            own = FAULTS[(index // 20) % len(FAULTS)](own)
            if own == text.replace(OWN_NAME, name):
                sys.exit("vendor_corpus: a fault did not change the example")
        descriptions[index] = (name, own, kind)

    # pdrchk.exe stamps each stamped one, many at once: each run is a process of its own.
    to_stamp = [i for i, (_, _, kind) in descriptions.items() if kind == "stamped"]
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        for index, stamped in zip(to_stamp,
                                  pool.map(lambda i: stamp(pdrchk, descriptions[i][1]), to_stamp)):
            name, _, kind = descriptions[index]
            descriptions[index] = (name, stamped, kind)

    counts = {"pass": 0, "stamped": 0, "fail": 0}
    for index, (name, description, kind) in descriptions.items():
        write_submission(root, index, files_of(index, name, description))
        counts[kind] += 1
    print("%d submissions (%d folders, %d zip): %d pass, %d stamped, %d fail" %
          (count, (count + 1) // 2, count // 2, counts["pass"], counts["stamped"], counts["fail"]))


if __name__ == "__main__":
    main()

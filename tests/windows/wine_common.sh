# Sourced by the wine_*.sh tests: how Wine is run, the tally of checks and the scratch folder.
# shellcheck shell=bash

wine=${PDRCHK_WINE:-wine}
export WINEDEBUG=-all

passed=0
failed=0
check() { # check NAME CONDITION...
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}

# need_linux_build TEST WHAT PATH: the Linux program to compare with; without it the test fails
# rather than compare nothing.
need_linux_build() {
    if [ -z "$3" ] || [ ! -x "$3" ]; then
        echo "$1: no Linux $2 at '$3' to compare with: build it first" \
            "(cmake --workflow --preset ci)" >&2
        exit 1
    fi
}

# make_scratch [MKTEMP'S TEMPLATE]: a folder of the run's own in $scratch, removed at the end.
make_scratch() {
    scratch=$(mktemp -d "$@")
    trap 'rm -rf "$scratch"' EXIT
}

# finish TEST: the tally, and the test's status as the script's last word.
finish() {
    echo "$1: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

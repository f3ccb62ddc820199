#!/usr/bin/env bash
# Runs the Windows build's tests (ctest in BUILD) under Wine, on a private X
# server with a window manager. One Wine server runs for the whole suite:
# otherwise each test's own keeps ctest's output pipe open for seconds after
# the test ends.
#   run-tests.sh BUILD [ctest arguments]
set -euo pipefail
build=$(realpath "$1")
shift
here=$(dirname "$(realpath "$0")")
export WINEPREFIX=$build/wineprefix

run() {
    "$here/wine.sh" cmd /c exit
    wineserver -p >/dev/null 2>&1 </dev/null
    local status=0
    ctest --test-dir "$build" --output-on-failure -j1 "$@" || status=$?
    wineserver -k 2>/dev/null || true
    return $status
}
export -f run
export here build
exec "$here/../with-display.sh" bash -c 'run "$@"' run "$@"

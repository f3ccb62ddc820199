#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own Wine prefix, made on
# first use: no Mono or Gecko prompts, no debug chatter. The prefix is
# WINEPREFIX if set, else wineprefix/ beside this build's programs
# (Q5_WINE_PREFIX_DIR says where).
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${Q5_WINE_PREFIX_DIR:?Q5_WINE_PREFIX_DIR or WINEPREFIX must be set}}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win64

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    # One maker at a time; the others wait and then find it made.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
    exec 9>&-
fi
exec wine "$@"

#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly and without a display unless DISPLAY is set:
#   tools/wine-run.sh PROGRAM.exe [ARGUMENTS...]
#   tools/wine-run.sh --prepare        (only makes the prefix)
# The Wine prefix is WINEPREFIX (the cross build passes one inside its build folder); it is made on
# first use, once, even when several programs start at the same time, and kept apart from the home.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the Wine prefix to use}"
export WINEPREFIX WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or a browser, and Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="

mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
        wineboot --init >/dev/null 2>&1
        wineserver --wait
        # Wine links the user's Documents, Desktop and the like to the Linux home; real folders keep
        # whatever the programs write there inside the prefix.
        for folder in "$WINEPREFIX"/drive_c/users/*/*; do
            if [[ -L $folder ]]; then
                rm "$folder"
                mkdir "$folder"
            fi
        done
    fi
) 9>"$WINEPREFIX.lock"

[[ ${1:-} == --prepare ]] && exit 0
# A program that Wine fails to start leaves no output of its own; the status at least tells why.
status=0
wine "$@" || status=$?
((status == 0)) || echo "wine-run: $1 ended with status $status" >&2
exit $status

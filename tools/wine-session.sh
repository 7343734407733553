#!/usr/bin/env bash
# Runs a command whose Windows programs share one Wine server for the prefix, kept alive throughout:
#   tools/wine-session.sh PREFIX COMMAND [ARGUMENTS...]
# Debian starts wineserver with -p0: it exits the moment its last program ends, and a program that
# starts in that moment connects to a server on its way out and dies with "recvmsg: Connection reset
# by peer". With many short test programs in a row that happens now and then, so the server is made
# persistent for the command's whole run and stopped afterwards, whether the command passed or not.
# Nothing inside the command may wait for the server to end (`wineserver --wait`): it never would.
set -euo pipefail
cd "$(dirname "$0")/.."
WINEPREFIX=$(realpath -m "${1:?usage: tools/wine-session.sh PREFIX COMMAND [ARGUMENTS...]}")
export WINEPREFIX
shift

tools/wine-run.sh --prepare
wineserver --persistent
trap 'wineserver --kill; wineserver --wait' EXIT
# Wine's services start with the first program and keep its standard streams open as long as the
# server lives; started here without any, they cannot hold open the pipe ctest reads a test through.
tools/wine-run.sh cmd /c exit </dev/null >/dev/null 2>&1
"$@"

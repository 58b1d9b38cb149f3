#!/usr/bin/env bash
# Runs one cross-built Qt Test suite under Wine and shows its log, which Qt Test writes to a
# file there.   wine-suite.sh [--display] [--device DEVICE-HOST] SUITE.exe [ARGUMENT...]
# --display runs it on Wine's own window system, on an X display of its own (Xvfb) that is
# stopped at the end together with every Wine program of the prefix.
set -uo pipefail
display=
host=
if [[ ${1:-} == --display ]]; then
    display=yes
    shift
fi
if [[ ${1:-} == --device ]]; then
    host=$2
    shift 2
    [[ -x $host ]] || { echo "no device host at '$host': configure with -DRS232_DEVICE_HOST"; exit 1; }
fi
suite=$1
shift
log="${suite%.exe}.log"
rm -f "$log"

# Wine keeps one display per prefix, that of the server's first program: the server starts
# anew on this display, and ends before the display does.
stop_display() {
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    if [[ -n ${xvfb:-} ]]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
}
if [[ -n $display ]]; then
    command -v Xvfb >/dev/null || { echo "no Xvfb: ./dev test installs it"; exit 1; }
    ready=$(mktemp -u "$(dirname "$log")/xvfb.XXXXXX")
    mkfifo "$ready"
    # -terminate: the server goes with its last client, should this script be killed.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -terminate 3>"$ready" 2>/dev/null &
    xvfb=$!
    trap stop_display EXIT
    read -r number <"$ready"
    rm -f "$ready"
    [[ -n $number ]] || { echo "Xvfb did not start"; exit 1; }
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    export DISPLAY=":$number"
    unset QT_QPA_PLATFORM
    # Started here, so that what the server says as it is stopped stays out of the log.
    wineserver </dev/null >/dev/null 2>&1
fi

if [[ -n $host ]]; then
    "$host" COM7,COM42 wine "$suite" "$@" -o "$(winepath -w "$log"),txt"
else
    wine "$suite" "$@" -o "$(winepath -w "$log"),txt"
fi
status=$?
tr -d '\r' <"$log" 2>/dev/null || echo "no log from $suite"
exit $status

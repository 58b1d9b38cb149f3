#!/usr/bin/env bash
# Runs one cross-built Qt Test suite under Wine and shows its log, which Qt Test writes to a
# file there.   wine-suite.sh [--device DEVICE-HOST] [--display] SUITE.exe [ARGUMENT...]
# --display runs it on an Xvfb of its own, for a suite that must see real windows, such as a
# message box, which Wine without a display cannot make.
set -uo pipefail
host=
display=
if [[ ${1:-} == --device ]]; then
    host=$2
    shift 2
    [[ -x $host ]] || { echo "no device host at '$host': configure with -DRS232_DEVICE_HOST"; exit 1; }
fi
if [[ ${1:-} == --display ]]; then
    display=1
    shift
fi
suite=$1
shift
log="${suite%.exe}.log"
rm -f "$log"
if [[ -n $display ]]; then
    # Xvfb writes its display's number when it is ready; the shell writes its process id.
    exec {said}< <(Xvfb -displayfd 1 -nolisten tcp 2>/dev/null & echo "pid $!")
    xvfb= screen=
    while [[ -z $xvfb || -z $screen ]] && read -r line <&"$said"; do
        if [[ $line == pid* ]]; then xvfb=${line#pid }; else screen=$line; fi
    done
    [[ -n $screen ]] || { echo "Xvfb did not start"; exit 1; }
    export DISPLAY=":$screen"
    trap 'kill "$xvfb" 2>/dev/null' EXIT
fi
if [[ -n $host ]]; then
    "$host" COM7,COM42 wine "$suite" "$@" -o "$(winepath -w "$log"),txt"
else
    wine "$suite" "$@" -o "$(winepath -w "$log"),txt"
fi
status=$?
tr -d '\r' <"$log" 2>/dev/null || echo "no log from $suite"
exit $status

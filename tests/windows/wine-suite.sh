#!/usr/bin/env bash
# Runs one cross-built Qt Test suite under Wine and shows its log, which Qt Test writes to a
# file there.   wine-suite.sh [--device DEVICE-HOST] SUITE.exe [ARGUMENT...]
set -uo pipefail
host=
if [[ ${1:-} == --device ]]; then
    host=$2
    shift 2
    [[ -x $host ]] || { echo "no device host at '$host': configure with -DRS232_DEVICE_HOST"; exit 1; }
fi
suite=$1
shift
log="${suite%.exe}.log"
rm -f "$log"
if [[ -n $host ]]; then
    "$host" COM7,COM42 wine "$suite" "$@" -o "$(winepath -w "$log"),txt"
else
    wine "$suite" "$@" -o "$(winepath -w "$log"),txt"
fi
status=$?
tr -d '\r' <"$log" 2>/dev/null || echo "no log from $suite"
exit $status

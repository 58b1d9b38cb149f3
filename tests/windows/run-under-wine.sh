#!/usr/bin/env bash
# Builds the Windows port list reader with mingw-w64 and checks it under Wine against values
# put into HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, one case at a time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build/windows"

"$root/dev" install wine wine64 g++-mingw-w64-x86-64-posix
started=$SECONDS

cmake -S "$root/tests/windows" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" >/dev/null

export WINEPREFIX="$build/wineprefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: their installers would ask on screen, and console programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
[[ -d "$WINEPREFIX" ]] || wineboot -i >/dev/null 2>&1
# HARDWARE keys are volatile: they live only as long as the server, so it must outlast every
# command of a case. A server that is still running (wineboot leaves one for a few seconds)
# cannot be made persistent, so it goes first.
wineserver -k 2>/dev/null || true
wineserver -w || true
wineserver -p
trap 'wineserver -k || true' EXIT

key='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
program="$build/tst_registry.exe"
expectation="$build/expected.txt"
failures=0

# Empties the key rather than deleting it: under the volatile HARDWARE tree, reg add cannot
# create it again. Wine fills it from the machine's own ports each time its server starts.
reset_key() { wine reg delete "$key" /va /f >/dev/null 2>&1 || true; }
add_value() { wine reg add "$key" /v "$1" /t "$2" /d "$3" /f >/dev/null; }

# What the registry itself reports, in its own order, is the oracle; Wine lists values
# sorted by name, Windows in the order they were written, so no sorted list will do.
write_expectation() {
    { wine reg query "$key" 2>/dev/null || true; } | tr -d '\r' |
        awk -F '    ' '/^    /{n++; data[n]=$4} END{print n+0; for (i = 1; i <= n; i++) print data[i]}' \
            >"$expectation"
}

check() {
    local name=$1
    shift
    if output=$(wine "$program" "$@" 2>&1); then
        echo "PASS   : $name: ${output//$'\r'/}"
    else
        echo "FAIL!  : $name: ${output//$'\r'/}"
        failures=$((failures + 1))
    fi
}

check_list() {
    write_expectation
    check "$1" list "$(winepath -w "$expectation")"
}

reset_key
add_value '\Device\Serial2' REG_SZ COM5
add_value '\Device\Serial0' REG_SZ COM3
add_value '\Device\VCP0' REG_SZ COM10
add_value '\Device\Serial1' REG_SZ COM1
check_list "ports come in enumeration order"

reset_key
add_value '\Device\Serial0' REG_SZ COM3
add_value '\Device\Serial1' REG_SZ COM3
check_list "duplicates stay"

reset_key
add_value '\Device\Serial0' REG_EXPAND_SZ '%SystemRoot%\COM9'
check_list "an expandable string is not expanded"
grep -qF '%SystemRoot%\COM9' "$expectation" || { echo "FAIL!  : the oracle expanded the value"; failures=$((failures + 1)); }

reset_key
add_value '\Device\Serial0' REG_SZ COM1
add_value '\Device\Serial1' REG_SZ ''
check_list "a value with empty data is an empty entry"

reset_key
add_value '\Device\Serial0' REG_SZ COM1
add_value '\Device\Weird' REG_DWORD 5
check "a value that is not text fails the listing" fails 'registry value "\Device\Weird" is not text'

reset_key
add_value '\Device\USBSER000' REG_SZ 'USB Serial'
add_value '\Device\Serial0' REG_SZ COM1
check_list "a name with a space is quoted and comes back whole"

wine reg delete "$key" /f >/dev/null
check_list "no key, no ports"

echo "$failures failed; Wine cases took $((SECONDS - started)) s"
((failures == 0))

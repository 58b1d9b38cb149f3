#!/usr/bin/env bash
# Runs the Windows build under Wine, in a private prefix: the registry reader and
# rs232-send --list against values put into HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, then every
# cross-built Qt Test suite, those of the link and the window against a pty that
# rs232-devicehost lends as COM7, and the programs of the zip on their own. Needs what
# ./dev windows makes and the ci build's rs232-devicehost.
#   tests/windows/run-under-wine.sh [x64|x86]   the programs of that target (x64)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
arch=${1:-x64}
build="$root/build/windows"
if [[ $arch != x64 ]]; then build+="-$arch"; fi
started=$SECONDS

export WINEPREFIX="$root/build/wine" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: their installers would ask on screen, and nothing here needs them. No
# mountmgr: it links com1… to the machine's own /dev/ttyS* at every start, and no test may
# reach a port of the machine. COM ports still open through the links in dosdevices, and the
# only one there is the pty that rs232-devicehost links in.
export WINEDLLOVERRIDES="mscoree,mshtml=;mountmgr.sys=d"

remove_machine_ports() {
    find "$WINEPREFIX/dosdevices" -maxdepth 1 -iname 'com*' -exec rm -f {} + 2>/dev/null || true
}

if [[ ! -d $WINEPREFIX ]]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi
remove_machine_ports
# A fresh prefix has no Tahoma, the dialog font, and the fallback draws no text in a value
# box; Wine's own fonts have it.
cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"

# HARDWARE keys are volatile: they live only as long as the server, so it must outlast every
# command. A server that is still running cannot be made persistent, so it goes first.
wineserver -k 2>/dev/null || true
wineserver -w || true
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT

key='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'
program="$build/tst_registry.exe"
expectation="$build/expected.txt"
failures=0

pass() { echo "PASS   : $*"; }
failed() {
    echo "FAIL!  : $*"
    failures=$((failures + 1))
}

# Empties the key rather than deleting it: under the volatile HARDWARE tree only a program
# that asks for a volatile key can make it again.
reset_key() {
    wine "$program" makekey
    wine reg delete "$key" /va /f >/dev/null 2>&1 || true
}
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
        pass "$name: ${output//$'\r'/}"
    else
        failed "$name: ${output//$'\r'/}"
    fi
}

# The registry reader, and rs232-send --list, which prints the same list a name a line.
check_list() {
    write_expectation
    check "$1" list "$(winepath -w "$expectation")"
    local listed
    listed=$(wine "$build/rs232-send.exe" --list 2>&1 | tr -d '\r')
    if [[ $listed == "$(tail -n +2 "$expectation")" ]]; then
        pass "$1: rs232-send --list"
    else
        failed "$1: rs232-send --list printed '$listed'"
    fi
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
grep -qF '%SystemRoot%\COM9' "$expectation" || failed "the oracle expanded the value"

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

check "a key that cannot be read fails the listing with the system's reason" denied \
    'The serial port list cannot be read: Access denied'

wine reg delete "$key" /f >/dev/null
check_list "no key, no ports"
echo "$failures registry cases failed; they took $((SECONDS - started)) s"

# The zip's programs run with no other file beside them.
zip=$(ls "$build"/rs232-tester-*-windows-"$arch".zip)
unpacked=$(mktemp -d "$build/unzipped.XXXXXX")
cmake -E chdir "$unpacked" cmake -E tar xf "$zip"
programs=$(echo "$unpacked"/rs232-tester-*)
# Help and version go to standard output, a pipe here, never to a message box that would wait
# for OK: the timeout ends such a wait.
said=$(timeout 60 wine "$programs/rs232-send.exe" --help 2>&1 | tr -d '\r') && status=0 || status=$?
if [[ $status == 0 && $said == *"--port COM3"* && $said == *"130 a play stopped by Ctrl-C"* ]]; then
    pass "the zip's rs232-send.exe --help prints on standard output"
else
    failed "the zip's rs232-send.exe --help: exit $status, '$said'"
fi
said=$(timeout 60 wine "$programs/rs232-send.exe" --version 2>&1 | tr -d '\r') && status=0 || status=$?
if [[ $status == 0 && $said == "rs232-send $(cmake -P "$root/cmake/Release.cmake")" ]]; then
    pass "the zip's rs232-send.exe --version prints on standard output"
else
    failed "the zip's rs232-send.exe --version: exit $status, '$said'"
fi
said=$(wine "$programs/rs232-send.exe" --port COM9 --clear 2>&1) && status=0 || status=$?
if [[ $status == 1 && $said == *"Cannot open port COM9"* ]]; then
    pass "the zip's rs232-send.exe runs alone: ${said//$'\r'/}"
else
    failed "the zip's rs232-send.exe: exit $status, '$said'"
fi
# README.txt is for Notepad: CRLF throughout. It teaches every option that rs232-send.exe's help
# names (but Qt's own --help-all) and every exit status, and its examples play the sample
# series beside it, from the folder, as cmd would.
readme="$programs/README.txt"
if [[ -f $readme && $(grep -c $'\r$' "$readme") == $(wc -l <"$readme") ]]; then
    pass "the zip's README.txt has CRLF line ends"
else
    failed "the zip's README.txt is missing or has lines without CRLF"
fi
options=$(timeout 60 wine "$programs/rs232-send.exe" --help | tr -d '\r' | grep -E '^ +-' |
    grep -oE -- '--[a-z][a-z-]*' | grep -vx -- '--help-all' | sort -u)
untaught=
for option in $options; do
    grep -qF -- "$option" "$readme" || untaught+=" $option"
done
for status in 0 1 2 130; do
    grep -qE "^  $status +[a-z]" "$readme" || untaught+=" exit-$status"
done
if [[ -n $options && -z $untaught ]]; then
    pass "the zip's README.txt teaches every option of rs232-send.exe and every exit status"
else
    failed "the zip's README.txt lacks:$untaught"
fi
said=$(cd "$programs" && timeout 60 wine rs232-send.exe --port COM3 --play ramp.csv --dry-run 2>&1 |
    tr -d '\r') && status=0 || status=$?
if [[ $status == 0 && $(grep -c 'step' <<<"$said") == 8 && $said == *"step 8  row 9"* ]] &&
    grep -qF 'rs232-send.exe --port COM3 --play ramp.csv' "$readme"; then
    pass "the zip's ramp.csv plays as README.txt shows it: 8 steps"
else
    failed "the zip's ramp.csv: exit $status, '$said'"
fi
# Wine without a display gives the window a null driver, which will do to see it start.
DISPLAY= wine "$programs/rs232-tester.exe" &
tester=$!
sleep 5
if kill -0 $tester 2>/dev/null; then
    pass "the zip's rs232-tester.exe starts alone and keeps running"
else
    failed "the zip's rs232-tester.exe ended at once"
fi
kill $tester 2>/dev/null || true
wait $tester 2>/dev/null || true
rm -rf "$unpacked"

remove_machine_ports
ctest --test-dir "$build" --output-on-failure || failures=$((failures + 1))
echo "Wine part took $((SECONDS - started)) s"
((failures == 0))

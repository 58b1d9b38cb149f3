#!/usr/bin/env bash
# Checks the Debian package as a user's machine meets it: lintian, the desktop entry and the
# AppStream data, then installs it, runs the installed programs, and removes it again.
#
#   tests/package/check-package.sh DEB VERSION
set -euo pipefail
deb=$1
version=$2
work=$(mktemp -d)
monitor=
cleanup() {
    [[ -n $monitor ]] && kill "$monitor" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

as_root() {
    if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

echo "== lintian"
lintian --fail-on error --info --display-level '>=pedantic' "$deb" || fail "lintian reports errors"

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop || fail "desktop entry"
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml ||
    fail "AppStream data"

echo "== installing $deb"
# Through apt, as a user installs it, and waiting for the package manager's lock, which another
# program on the machine may hold for a moment.
apt=(apt-get -o DPkg::Lock::Timeout=600 -y -q)
as_root env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install --no-install-recommends \
    "$(realpath "$deb")"
dpkg-query -W -f='${Status}' rs232-tester | grep -q "install ok installed" || fail "not installed"
dpkg-query -L rs232-tester >"$work/files"

[[ $(/usr/bin/rs232-send --version) == "rs232-send $version" ]] || fail "rs232-send --version"
for program in rs232-tester rs232-send rs232-monitor; do
    man -w "$program" >/dev/null || fail "no man page for $program"
done
echo "PASS: rs232-send --version says $version; man -w finds the three pages"

# The menu entry's command starts the window, which keeps running.
entry=$(grep '^/usr/share/applications/.*\.desktop$' "$work/files")
exec_line=$(sed -n 's/^Exec=//p' "$entry")
status=0
QT_QPA_PLATFORM=offscreen timeout 3 $exec_line >"$work/window.log" 2>&1 || status=$?
[[ $status -eq 124 ]] || { cat "$work/window.log"; fail "'$exec_line' from the menu entry ended with $status"; }
echo "PASS: the menu entry's '$exec_line' starts and keeps running"

# The installed monitor and sender, one message over a pty.
/usr/bin/rs232-monitor --link "$work/port" >"$work/monitor.log" 2>&1 &
monitor=$!
for _ in $(seq 50); do [[ -L $work/port ]] && break; sleep 0.1; done
/usr/bin/rs232-send --port "$work/port" U2=12.5 || fail "rs232-send to the monitor"
for _ in $(seq 50); do grep -q 'U2 = "12.5"' "$work/monitor.log" && break; sleep 0.1; done
kill -TERM "$monitor"
wait "$monitor" || true
monitor=
grep -q '01 31 32 2e 35  U2 = "12.5"' "$work/monitor.log" ||
    { cat "$work/monitor.log"; fail "the monitor did not show the message"; }
echo "PASS: the installed rs232-send reached the installed rs232-monitor"

echo "== removing the package"
as_root env DEBIAN_FRONTEND=noninteractive "${apt[@]}" remove rs232-tester
left=0
while IFS= read -r path; do
    [[ -e $path && ! -d $path ]] && { echo "left behind: $path"; left=1; }
done <"$work/files"
((left == 0)) || fail "removing left files"
echo "PASS: removing the package removed every file it installed ($(wc -l <"$work/files") paths)"

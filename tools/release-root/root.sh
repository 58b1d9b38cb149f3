#!/usr/bin/env bash
# A root of another Debian release, made with mmdebstrap, in which this checkout builds and
# tests as it does on a machine of that release. ./dev makes it once per user, keyed by what
# goes into it, and runs commands in it.
#
#   root.sh --key RELEASE PACKAGE...          the root's key: this script, the release and
#                                             the packages
#   root.sh make DIR RELEASE PACKAGE...       make the root in DIR (as root)
#   root.sh run DIR BUILD COMMAND...          run COMMAND in the root, as root, in this checkout
#                                             at its own path, with BUILD as its build/ folder
#
# In the root: the checkout and its git metadata, the cache of the static Qt for Windows,
# RS232_WINDOWS_QT's kit (read-only), /dev and /sys are the host's, as in any chroot, so that
# the suites meet the same machine; /tmp is a tmpfs. Everything is mounted in a mount
# namespace of the command's own, so nothing is left mounted when it ends, however it ends.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
checkout=$(cd "$here/../.." && pwd)

# Debian's own archives of the release, as a fresh install of it names them.
archives() {
    echo "deb http://deb.debian.org/debian $1 main"
    echo "deb http://deb.debian.org/debian $1-updates main"
    echo "deb http://deb.debian.org/debian-security $1-security main"
}

make_root() {
    local dir=$1 release=$2
    shift 2
    local entries
    mapfile -t entries < <(archives "$release")
    rm -rf "$dir.part"
    mkdir -p "$(dirname "$dir")"
    # i386 too: the 32-bit Windows suites run under Wine's 32-bit half.
    mmdebstrap --mode=root --variant=apt --architectures=amd64,i386 \
        --include="$(IFS=,; echo "$*")" \
        --customize-hook='rm -f "$1"/etc/resolv.conf' \
        "$release" "$dir.part" "${entries[@]}"
    mv "$dir.part" "$dir"
}

# Binds SOURCE at the same path in the root (making the mount point), read-only if asked.
bind() {
    local source=$1 target="$2$1" mode=${3:-rw}
    if [[ -d $source ]]; then mkdir -p "$target"; else
        mkdir -p "$(dirname "$target")"
        [[ -e $target ]] || : >"$target"
    fi
    mount --bind "$source" "$target"
    if [[ $mode == ro ]]; then mount -o remount,bind,ro "$target"; fi
}

# Runs inside the new mount namespace: mounts, then enters the root.
enter() {
    local dir=$1 build=$2
    shift 2
    mount --make-rprivate /
    # The root a mount of its own, as / is on a machine, so that a suite can make a mount
    # namespace of its own in it (unshare changes the propagation of /).
    mount --bind "$dir" "$dir"
    mount -t proc proc "$dir/proc"
    mount --rbind /sys "$dir/sys"
    mount -t tmpfs -o mode=1777 tmpfs "$dir/tmp"
    mount --rbind /dev "$dir/dev"
    cp -L /etc/resolv.conf "$dir/etc/resolv.conf"
    bind "$checkout" "$dir"
    mkdir -p "$build"
    mount --bind "$build" "$dir$checkout/build"
    local common
    common=$(cd "$checkout" && git rev-parse --path-format=absolute --git-common-dir 2>/dev/null) &&
        [[ $common != "$checkout"/* ]] && bind "$common" "$dir" ro
    local cache="${XDG_CACHE_HOME:-$HOME/.cache}/rs232-tester"
    mkdir -p "$cache"
    bind "$cache" "$dir"
    if [[ -n ${RS232_WINDOWS_QT:-} ]]; then bind "$RS232_WINDOWS_QT" "$dir" ro; fi
    exec chroot "$dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$HOME" \
        TERM="${TERM:-dumb}" LANG=C.UTF-8 XDG_CACHE_HOME="${XDG_CACHE_HOME:-}" \
        RS232_WINDOWS_QT="${RS232_WINDOWS_QT:-}" FUZZ_SECONDS="${FUZZ_SECONDS:-}" \
        ${RS232_WINDOWS_QT_BUILD+"RS232_WINDOWS_QT_BUILD=$RS232_WINDOWS_QT_BUILD"} \
        bash -c 'cd "$1" && shift && exec "$@"' bash "$checkout" "$@"
}

case "${1:-}" in
--key)
    shift
    # What makes the root, not how it is entered.
    { declare -f archives make_root; printf '%s\n' "$@"; } | sha256sum | cut -c1-16
    ;;
make)
    shift
    make_root "$@"
    ;;
run)
    shift
    [[ $# -ge 3 ]] || { sed -n '5,9p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
    dir=$(cd "$1" && pwd) build=$(mkdir -p "$2" && cd "$2" && pwd)
    shift 2
    if [[ -n ${RS232_WINDOWS_QT:-} ]]; then
        RS232_WINDOWS_QT=$(cd "$RS232_WINDOWS_QT" && pwd)
        export RS232_WINDOWS_QT
    fi
    exec unshare --mount --fork "$here/root.sh" --enter "$dir" "$build" "$@"
    ;;
--enter)
    shift
    enter "$@"
    ;;
*)
    sed -n '5,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac

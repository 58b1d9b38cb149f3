#!/usr/bin/env bash
# Builds the guest, a clean Debian of this machine's release (minbase, systemd, udev) with our
# package installed by apt as a user would, the window's guest test program and the agent, and
# Debian's own kernel and an initrd made inside the guest. The result is kept under CACHE/<hash of its inputs>, so
# a second run with the same package, program and recipe reuses it; prints that folder.
#
#   tests/vm/image.sh PACKAGE.deb WINDOW-TEST-PROGRAM CACHE
set -euo pipefail
deb=$(realpath "$1")
window_test=$(realpath "$2")
cache=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The kernel that Debian's linux-image-amd64 names, unpacked, never installed on this machine;
# nothing while apt has no lists (a fresh root has none), which an update then fetches.
kernel_package() {
    { apt-cache show --no-all-versions linux-image-amd64 2>/dev/null || true; } |
        sed -n 's/^Depends: \(linux-image-[^ ,]*\) (= \([^)]*\)).*/\1=\2/p'
}
kpkg=$(kernel_package)
if [[ -z $kpkg ]]; then
    apt-get update -q >/dev/null
    kpkg=$(kernel_package)
fi
[[ -n $kpkg ]] || { echo "apt knows no linux-image-amd64" >&2; exit 1; }
kname=${kpkg%%=*}
kver=${kname#linux-image-}
kroot="$cache/kernel/$kpkg"
# The guest is of this machine's release, whose libraries the package was built against.
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
if [[ ! -f $kroot/boot/vmlinuz-$kver ]]; then
    echo "== downloading and unpacking $kpkg" >&2
    rm -rf "$cache/kernel" && mkdir -p "$kroot/deb"
    (cd "$kroot/deb" && apt-get download -q "$kpkg" 2>&1 | grep -v '^W: Download is performed unsandboxed' >&2 || true)
    dpkg-deb -x "$kroot"/deb/*.deb "$kroot"
    rm -rf "$kroot/deb"
fi

key=$( {
    echo "$kpkg $release"
    sha256sum "$deb" "$window_test" | cut -d' ' -f1
    cat "$here/image.sh" "$here"/guest/*
} | sha256sum | cut -c1-16)
image="$cache/image-$key"
if [[ -f $image/rootfs.img ]]; then
    echo "$image"
    exit 0
fi

echo "== building the guest image (log: $image.log)" >&2
# An image of other inputs is not used again.
rm -rf "$cache"/image-*
mkdir -p "$image"
started=$SECONDS
# Debian 12's kernel package keeps its modules in lib/modules, Debian 13's in usr/lib/modules.
modules=
for candidate in "$kroot/usr/lib/modules" "$kroot/lib/modules"; do
    if [[ -d $candidate ]]; then modules=$candidate && break; fi
done
[[ -n $modules ]] || { echo "$kpkg holds no modules folder" >&2; exit 1; }
{
    mmdebstrap --variant=minbase \
        --include=systemd,systemd-sysv,udev,kmod,initramfs-tools,libqt6test6,fontconfig,fonts-dejavu-core \
        --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*' \
        --dpkgopt='path-exclude=/usr/share/locale/*' \
        --customize-hook="cp -a '$modules' \"\$1/lib/\"" \
        --customize-hook="cp '$kroot/boot/config-$kver' \"\$1/boot/\"" \
        --customize-hook="chroot \"\$1\" mkinitramfs -o /boot/initrd.img '$kver'" \
        --customize-hook="cp '$deb' \"\$1/tmp/rs232-tester.deb\"" \
        --customize-hook='chroot "$1" apt-get install -y -q --no-install-recommends /tmp/rs232-tester.deb' \
        --customize-hook='rm "$1/tmp/rs232-tester.deb"' \
        --customize-hook="cp '$window_test' \"\$1/usr/local/bin/tst_vmwindow\"" \
        --customize-hook="cp '$here/guest/rs232-vm-agent' \"\$1/usr/local/sbin/\"" \
        --customize-hook="cp '$here/guest/rs232-vm-agent.service' \"\$1/etc/systemd/system/\"" \
        --customize-hook="sh '$here/guest/setup.sh' \"\$1\"" \
        "$release" "$image.tree" </dev/null
    cp "$kroot/boot/vmlinuz-$kver" "$image/vmlinuz"
    cp "$image.tree/boot/initrd.img" "$image/initrd.img"
    mke2fs -q -t ext4 -L rs232-guest -d "$image.tree" "$image/rootfs.img.part" 3G
    mv "$image/rootfs.img.part" "$image/rootfs.img"
} >"$image.log" 2>&1 || { tail -40 "$image.log" >&2; rm -rf "$image.tree"; exit 1; }
rm -rf "$image.tree"
echo "== built the guest image in $((SECONDS - started)) s" >&2
echo "$image"

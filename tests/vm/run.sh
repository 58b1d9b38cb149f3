#!/usr/bin/env bash
# Runs the package on real serial drivers: builds (or reuses) the test guest, of this machine's
# Debian release, and runs the checks in it under QEMU. Needs root, for mmdebstrap, and QEMU;
# ./dev vm installs them and builds the package and the guest's test program first.
#
#   tests/vm/run.sh            the checks that ./dev test runs (tests/vm/checks.py)
#   tests/vm/run.sh CHECK...   the named checks, also those of tests/vm/unplug_checks.py
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

cannot_run() {
    echo "the VM tests cannot run: $*" >&2
    exit 1
}
[[ $(id -u) -eq 0 ]] || cannot_run "they need root, for mmdebstrap"
for tool in qemu-system-x86_64 mmdebstrap /usr/bin/python3; do
    command -v "$tool" >/dev/null ||
        cannot_run "$tool is missing; ./dev vm installs qemu-system-x86, mmdebstrap and python3"
done
debs=(build/package/rs232-tester_*_"$(dpkg --print-architecture)".deb)
[[ -f ${debs[0]} ]] || cannot_run "no package in build/package; ./dev package builds it"
window_test=build/ci/tests/vm/tst_vmwindow
[[ -x $window_test ]] || cannot_run "no $window_test; cmake --build --preset ci builds it"

image=$(tests/vm/image.sh "${debs[0]}" "$window_test" build/vm)

# This machine's KVM may fail to run a stock kernel, hanging before its first word: a kernel
# with no root file system panics within a second or two where KVM works.
accel=tcg
if [[ -r /dev/kvm && -w /dev/kvm ]]; then
    timeout 5 qemu-system-x86_64 -accel kvm -m 256 -nodefaults -no-user-config -display none \
        -no-reboot -kernel "$image/vmlinuz" -append "console=ttyS0 panic=-1" \
        -serial file:build/vm/kvm-probe.log >/dev/null 2>&1 || true
    if grep -q "Kernel panic" build/vm/kvm-probe.log 2>/dev/null; then accel=kvm; fi
fi
exec /usr/bin/python3 -B tests/vm/vmtests.py "$image" build/vm/run "$accel" "$@"

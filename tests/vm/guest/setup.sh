#!/bin/sh
# Settles the guest image for the tests: its root file system, a user in dialout, the agent
# started at boot, and nothing else that runs unasked or takes a serial port.
set -eu
root=$1
echo rs232-guest >"$root/etc/hostname"
echo 'LABEL=rs232-guest / ext4 defaults 0 0' >"$root/etc/fstab"
chroot "$root" useradd --create-home --groups dialout tester
chroot "$root" systemctl enable rs232-vm-agent.service
chroot "$root" systemctl mask serial-getty@ttyS0.service serial-getty@ttyS1.service \
    getty@tty1.service apt-daily.timer apt-daily-upgrade.timer e2scrub_all.timer \
    fstrim.timer systemd-timesyncd.service

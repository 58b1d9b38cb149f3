#!/usr/bin/env bash
# Measures the tester against the bare Qt baseline under one Xvfb, alternating A B A B …:
# start-up, resident memory, click-to-line latency, and how long the window stays frozen when
# the device stops reading. Prints medians and the tester/baseline ratios against the targets.
# Then, without X: the port box's list and descriptions per drop-down (bench/portlist), and the
# drift of rs232-send --play against its schedule (bench/play), and the peak memory of
# rs232-send checking a 64 MiB series (bench/series).
#
#   bench/run.sh [ROUNDS]      (default 7 start-up rounds, 3 latency rounds of 200 clicks)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-7}
clicks=200

"$root/dev" install cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libgl-dev \
    xvfb libx11-dev libxtst-dev fontconfig fonts-dejavu-core
cmake --preset default -S "$root" >/dev/null
cmake --build "$root/build/default" --target rs232-tester rs232-send >/dev/null
cmake -S "$root/bench" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/bench" >/dev/null

tester="$root/build/default/window/rs232-tester"
baseline="$root/build/bench/rs232-baseline"
driver="$root/build/bench/bench-driver"
results=$(mktemp)
trap 'rm -f "$results"; [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null || true' EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
sleep 1

record() { # program measurement...
    local who=$1
    shift
    "$driver" "$@" 2>/dev/null | sed "s/^/$who /" >>"$results"
}

# One untimed start of each, so that both meet warm caches.
record warmup startup "RS232 tester" -- "$tester"
record warmup startup "RS232 baseline" -- "$baseline" @PTY@
for ((i = 0; i < rounds; i++)); do
    record tester startup "RS232 tester" -- "$tester"
    record baseline startup "RS232 baseline" -- "$baseline" @PTY@
done
for ((i = 0; i < 3; i++)); do
    record tester latency "RS232 tester" "$clicks" 1 -- "$tester"
    record baseline latency "RS232 baseline" "$clicks" 0 -- "$baseline" @PTY@
    record tester frozen "RS232 tester" -- "$tester"
done

median() { # program figure
    awk -v who="$1" -v what="$2" '$1 == who && $2 == what {print $3}' "$results" | sort -g |
        awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2];
             else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

printf '%-26s %12s %12s %8s %8s\n' figure tester baseline ratio target
row() { # label figure target
    local a b
    a=$(median tester "$2")
    b=$(median baseline "$2")
    awk -v l="$1" -v a="$a" -v b="$b" -v t="$3" 'BEGIN {
        r = a / b; verdict = t == "-" ? "" : (r <= t ? "met" : "MISSED");
        printf "%-26s %12.1f %12.1f %8.2f %8s %s\n", l, a, b, r, (t == "-" ? "-" : "<= " t), verdict}'
}
row "start-up (ms)" startup_ms 1.15
row "memory (RSS, kB)" rss_kb 1.10
row "click-to-line median (us)" latency_us_median 1.20
row "click-to-line p90 (us)" latency_us_p90 -
# The write deadline of a five-byte message is 1002 ms; the error box then has to be drawn.
awk '$1 == "tester" && $2 == "frozen_ms" {print $3}' "$results" | sort -g | awk -v limit=1002 '
    {v[NR] = $1} END {m = v[int((NR + 1) / 2)];
    printf "%-26s %12.1f %12s %8s %8s %s\n", "frozen, device stalled (ms)", m, "-", "-",
           "~" limit, (m <= limit * 1.05 ? "met" : "MISSED")}'
echo "($rounds start-up rounds, 3 x $clicks clicks; $(nproc) cores, $(uname -r))"
echo
"$root/build/bench/bench-portlist"
"$root/build/bench/bench-play" "$root/build/default/tools/rs232-send" 1000 100
"$root/build/bench/bench-series" "$root/build/default/tools/rs232-send"

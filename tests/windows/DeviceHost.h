#pragma once

// The line protocol between rs232-devicehost, which holds a pty on Linux, and the Windows
// suites under Wine, whose program opens that pty as a COM port. The suite writes one request
// a line to its standard output and reads one answer a line from its standard input:
//
//   read COUNT MS   answer: "bytes HEX": what arrived, COUNT bytes unless MS passed first
//   quiet MS        answer: "bytes HEX": whatever arrives within MS
//   line            answer: the line settings, e.g. "19200 cs8 -parenb -cstopb -crtscts
//                   -ixon -ixoff raw"
//   stop, resume    answer: "ok": the device stops taking data, or takes it again
//   unplug          answer: "ok": the device goes away: the port's names are removed and
//                   the pty is hung up
//   plug            answer: "ok": a new device comes under the same names (a new pty)
//   record          answer: "ok": the host stamps each byte as it arrives from now on
//   recorded COUNT MS  answer: "stamps HEX US,US,...": what arrived once COUNT bytes have
//                   (or MS passed) and the line was quiet a moment, and when each byte came,
//                   in microseconds after the first; the recording ends
//   xdotool ARGS    answer: "ok" once xdotool has given that input to the X server (XTest)
//                   of the suite's display, as a person's keyboard would
//   xtype HEX       answer: "ok" once xdotool has typed the text HEX stands for (spaces too)
//
// HEX is lower-case hex with no separators, empty when nothing arrived. The host passes the
// first COM port's name to the suite in the environment variable below; wine-suite.sh lends
// the pty as COM7 and as COM42, a number that opens only as \\.\COM42.
inline constexpr char devicePortVariable[] = "RS232_DEVICE_PORT";

#pragma once

// A request to stop, taken as one to stop once the message on the wire is whole, rather than
// ending the program in the middle of it: SIGINT (Ctrl-C) and SIGTERM; on Windows also
// Ctrl-Break and the closing of the console window (StopRequest_linux.cpp, _win.cpp).

// From now on, those only note that a stop was asked for.
void catchStopSignals();

// The signal that asked to stop, or 0. On Windows every stop from the console is SIGINT's.
int stopSignal();

// Notes a stop asked for by `signal`; safe in a signal handler.
void noteStop(int signal);

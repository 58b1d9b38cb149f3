#pragma once

// Ctrl-C and SIGTERM, taken as a request to stop once the message on the wire is whole,
// rather than ending the program in the middle of it.

// From now on, SIGINT and SIGTERM only note that a stop was asked for.
void catchStopSignals();

// The signal that asked to stop, or 0.
int stopSignal();

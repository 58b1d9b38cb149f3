/*
 * Routes SIGINT and SIGTERM to noteStop, so that neither ends the process by itself.
 */
#include "StopRequest.h"

#include <csignal>

namespace {

extern "C" void onStopSignal(int signal)
{
    noteStop(signal);
}

} // namespace

void catchStopSignals()
{
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

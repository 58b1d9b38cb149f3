#include "StopRequest.h"

#include <csignal>

#include <windows.h>

namespace {

extern "C" void onStopSignal(int signal)
{
    noteStop(signal);
}

// Runs on a thread of its own that Windows starts for each console event.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        noteStop(SIGINT);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Windows ends the process as soon as this returns, or some seconds after the console
        // closed (5 s by default): held here, the play ends as on Ctrl-C, with the message on
        // the wire whole, the port closed and the journal complete, and main's return ends
        // the process.
        noteStop(SIGINT);
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void catchStopSignals()
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    std::signal(SIGTERM, onStopSignal);
}

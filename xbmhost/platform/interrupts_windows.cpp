#include "platform/interrupts.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <atomic>

namespace {

// Written by the handler's thread, read by every other: the first event's
// signal number, 0 until one comes.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's flag needs no lock");

BOOL WINAPI onConsoleEvent(DWORD event) {
    const int number = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    int none = 0;
    if (!g_signal.compare_exchange_strong(none, number)) _Exit(128 + number);
    // On a close, log-off or shut-down the system ends the process when this
    // returns: waiting here gives the conversions time to remove their files.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
    return TRUE;
}

} // namespace

void interruptsCatch() {
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool interrupted() {
    return g_signal.load(std::memory_order_relaxed) != 0;
}

void interruptsFinish() {
    const int number = g_signal.load();
    fflush(stdout);
    fflush(stderr);
    _Exit(128 + number);
}

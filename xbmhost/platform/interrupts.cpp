#include "platform/interrupts.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Written by the handler, read by every thread: the signal's number, 0 until
// one comes. A lock-free atomic is both safe in a handler and between threads.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's flag needs no lock");

#if defined(_WIN32)
BOOL WINAPI onConsoleEvent(DWORD event) {
    g_signal.store(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    // On a close, log-off or shut-down the system ends the process when this
    // returns: waiting here gives the conversions time to remove their files.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
    return TRUE;
}
#else
void onSignal(int number) {
    g_signal.store(number);
}

void catchSignal(int number, bool once) {
    // A signal the program was started ignoring (nohup, a background job)
    // stays ignored: whoever started it asked for that.
    struct sigaction before = {};
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call waiting on a pipe or a terminal returns, and its
    // conversion sees the flag.
    if (once) action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigaction(number, &action, nullptr);
}
#endif

} // namespace

void interruptsCatch() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    catchSignal(SIGINT, true);
    catchSignal(SIGTERM, true);
    catchSignal(SIGHUP, true);
    // Every write to a closed pipe raises it again: each only fails its write.
    catchSignal(SIGPIPE, false);
#endif
}

bool interrupted() {
    return g_signal.load(std::memory_order_relaxed) != 0;
}

void interruptsFinish() {
    const int number = g_signal.load();
    fflush(stdout);
    fflush(stderr);
#if !defined(_WIN32)
    // Ended by the signal itself, so that a shell or a parent sees how.
    signal(number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(number);
#endif
    _Exit(128 + number);
}

#include "platform/interrupts.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Written by the handler, read by every thread: the first signal's number, 0
// until one comes. A lock-free atomic is both safe in a handler and between
// threads.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler's flag needs no lock");

#if defined(_WIN32)
BOOL WINAPI onConsoleEvent(DWORD event) {
    const int number = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    int none = 0;
    if (!g_signal.compare_exchange_strong(none, number)) _Exit(128 + number);
    // On a close, log-off or shut-down the system ends the process when this
    // returns: waiting here gives the conversions time to remove their files.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
    return TRUE;
}
#elif !defined(__EMSCRIPTEN__)
const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// The stop signals this process catches (not those it was started ignoring).
std::atomic<bool> g_caught[sizeof STOP_SIGNALS / sizeof STOP_SIGNALS[0]];

void onSignal(int number) {
    int none = 0;
    if (!g_signal.compare_exchange_strong(none, number)) return;
    // From now on a stop signal takes its default action, so that a second
    // ends the process at once, whichever the first was. The handler runs with
    // all three blocked: one that came meanwhile is acted on as it returns.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (size_t i = 0; i < sizeof STOP_SIGNALS / sizeof STOP_SIGNALS[0]; ++i) {
        if (g_caught[i].load()) sigaction(STOP_SIGNALS[i], &byDefault, nullptr);
    }
}

bool catchSignal(int number) {
    // A signal the program was started ignoring (nohup, a background job)
    // stays ignored: whoever started it asked for that.
    struct sigaction before = {};
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return false;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int stop : STOP_SIGNALS)
        sigaddset(&action.sa_mask, stop);
    // No SA_RESTART: a call waiting on a pipe, a terminal or a FIFO returns,
    // and its conversion sees the flag.
    action.sa_flags = 0;
    return sigaction(number, &action, nullptr) == 0;
}
#endif

} // namespace

void interruptsCatch() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#elif !defined(__EMSCRIPTEN__)
    for (size_t i = 0; i < sizeof STOP_SIGNALS / sizeof STOP_SIGNALS[0]; ++i)
        g_caught[i].store(catchSignal(STOP_SIGNALS[i]));
    // Every write to a closed pipe raises it again: each only fails its write.
    catchSignal(SIGPIPE);
#endif
    // WebAssembly: no signal reaches the instance; a page stops a conversion
    // by ending its Worker.
}

bool interrupted() {
    return g_signal.load(std::memory_order_relaxed) != 0;
}

void interruptsFinish() {
    const int number = g_signal.load();
    fflush(stdout);
    fflush(stderr);
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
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

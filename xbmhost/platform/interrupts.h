// Stopping on request: SIGINT, SIGTERM, SIGHUP and a broken pipe (on Windows,
// the console's Ctrl-C, Ctrl-Break and close). The handler only sets a flag;
// conversions in flight see it at their next row, give their output up
// through their usual failure path, which removes its temporary, and no new
// conversion starts. A read or write waiting on a pipe, a terminal or a FIFO
// returns at the signal (it fails), and its conversion sees the flag. The
// command returns, its temporaries removed as their owners go out of scope,
// and main alone then ends the process as the signal would have ended it. After the first, any
// SIGINT, SIGTERM or SIGHUP (any console event) ends the process at once.
#pragma once

// Starts catching the signals; once, before any conversion.
void interruptsCatch();

// True once a stop was asked for.
bool interrupted();

// Ends the process for the stop that was asked for, as main's last step: the
// exit status is 128 + the signal's number (130 for Ctrl-C).
[[noreturn]] void interruptsFinish();

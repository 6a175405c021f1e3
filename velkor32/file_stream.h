// Buffered files for the stand-in kernel: one stream per handle, each with a
// 64 KiB buffer. The module reads 255 bytes at a time, and asks for its
// position and moves it twice per line; serving those from memory is what a
// host's kernel does for it. Every answer is still the file's own: a read asks
// the file for whatever the buffer does not hold, and a write the file refuses
// fails the call that meets the refusal and every write after it.
#pragma once

#include <stdint.h>

// Takes an open descriptor into a new stream: its handle, or -1 (and the
// descriptor closed) when no memory is left for one. krnClose, krnRead,
// krnSeek and krnWrite are defined beside it, on the streams.
int32_t streamAdopt(int fd);

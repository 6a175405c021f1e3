// A thread beside a stream that runs one transfer at a time, so that a large
// file's next read, or the write of a full buffer, overlaps the caller's work
// on the buffer in hand.
#pragma once

#include <stdint.h>

struct IoHelper;

using IoTask = int32_t (*)(void* context);

// nullptr when no thread can be had; the stream then does every transfer itself.
IoHelper* ioHelperStart();
// Waits for a task in flight, then ends the thread.
void ioHelperStop(IoHelper* helper);
// Hands the helper a task; it must have none in flight.
void ioHelperPost(IoHelper* helper, IoTask task, void* context);
// Waits for the task posted last and answers what it returned.
int32_t ioHelperWait(IoHelper* helper);

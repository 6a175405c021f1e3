// A stream for large outputs whose full buffers are written by a thread of
// their own, so that the writing (and, for a file that will replace another,
// the start of its way to the disk) overlaps the conversion. Where the C
// library cannot take such a stream, the plain one is kept.
#pragma once

#include <stdio.h>

// Takes over the open descriptor fd; nullptr (and fd left open) when no such
// stream can be made. startWriteback: each written piece is sent towards the
// disk at once, which the rename over another file would otherwise do in one
// go. A failed write fails the next write or the close, as a full buffer does.
FILE* writeBehindOpen(int fd, bool startWriteback);

// The six kernel operations over named files held in memory, for a host with
// no file system of its own (the converter compiled to WebAssembly) and for
// measuring the module's own cost (bench/). Link it instead of the stand-in:
// it defines krnOpen and the five others. One set of files for the whole
// process, used from one thread at a time.
//
// What it answers, beyond what xbmfilter_kernel.h asks:
//   krnOpen             -1 for a missing file opened without KRN_OPEN_CREATE,
//                       an existing one with KRN_OPEN_EXCLUSIVE, or a flag
//                       outside that header's list; names are compared as
//                       bytes, backslashes and all
//   krnRead, krnWrite   -1 for an unknown or closed handle, a negative count,
//                       a read on a write-only handle or a write on a
//                       read-only one, and a write the memory cannot hold
//                       (nothing of it is written then)
//   krnSeek             -1 with the position unchanged
//   krnMakeColourTable  1 or more for at most 256 entries, 0 when refused;
//                       equal tables share one handle
// A file removed or replaced while a handle is open leaves the handle
// answering -1.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "xbmfilter_kernel.h"

// Makes name hold bytes (a copy), replacing any file of that name. False when
// memory runs out; then no file of that name is left.
bool memoryFilePut(const std::string& name, const void* bytes, size_t size);
// The bytes of name and their count, valid until the file changes; false when
// there is no such file.
bool memoryFileBytes(const std::string& name, const uint8_t** bytes, size_t* size);
void memoryFileRemove(const std::string& name);

// An in-memory host kernel for the tests: files held in memory, a log of every
// call the module makes, and faults on demand.
#pragma once

#include <stdint.h>

#include "host/kernel.h"
#include "xbmfilter.h"

#include <string>
#include <vector>

namespace memk {

enum class Op { Open, Close, Read, Seek, Write, MakeColourTable };

struct Call {
    Op op;
    int32_t handle; // or the open flags for Open, the count for MakeColourTable
    int32_t a;      // Read/Write: count; Seek: offset; Open: mode
    int32_t b;      // Seek: origin
    int32_t result;
};

struct Faults {
    int32_t failOpen = 0;     // krnOpen answers -1
    int32_t readFailAt = 0;   // the n-th krnRead (1-based) answers -1
    int32_t seekFailAt = 0;   // the n-th krnSeek answers -1
    int32_t writeShortAt = 0; // the n-th krnWrite writes one byte fewer than asked
    int32_t writeFailAt = 0;  // the n-th krnWrite answers -1 and writes nothing
};

void reset(); // no files, no handles, no log, no faults
void putFile(const std::string& name, const std::string& bytes);
bool hasFile(const std::string& name);
std::string fileBytes(const std::string& name);
int32_t hostOpen(const std::string& name); // a handle opened by the host, not logged
int32_t position(int32_t handle);          // not logged
void hostClose(int32_t handle);            // not logged
int32_t openHandles();                     // handles open now
void setFaults(const Faults& faults);
std::vector<Call> calls();
void clearCalls();
int32_t countOf(Op op);
// The entries of the last colour table made, and its count.
std::vector<uint8_t> lastColourEntries();
int32_t lastColourCount();
// Logging costs time and memory; threads and large images turn it off.
void setLogging(bool on);

} // namespace memk

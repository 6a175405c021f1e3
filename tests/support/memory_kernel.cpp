/*
 * Answers the krn calls from files held in memory, so that tests can prepare input, make a chosen
 * call fail and look at the result without touching a disk. The memk functions put files and
 * faults in place beforehand and read back files, handles and the call log afterwards; the krn
 * functions in between do the work and record each outcome. Both sides share one State, and each
 * function that touches it holds its mutex. reset() empties the files, handles, log and faults,
 * which makes earlier handle numbers invalid.
 */
#include "memory_kernel.h"

#include <map>
#include <mutex>
#include <string.h>

#include "host/kernel.h"

namespace {

struct File {
    std::string bytes;
};

// Names its file instead of pointing to it, so each call looks the bytes up afresh. A closed
// handle keeps its place in the vector, so its number is not given out again before reset().
struct Handle {
    std::string name;
    int64_t position = 0;
    bool open = false;
};

struct State {
    std::mutex mutex;
    std::map<std::string, File> files;
    std::vector<Handle> handles;
    std::vector<memk::Call> log;
    memk::Faults faults;
    // Count the calls since the last reset() or setFaults(), failed ones included; the fault
    // numbers are compared with them.
    int32_t reads = 0, seeks = 0, writes = 0;
    std::vector<uint8_t> colourEntries;
    // -1 tells "no table made since reset()" from a table made with a count of 0.
    int32_t colourCount = -1;
    // Raised before use, so the first table is 0x5001. reset() leaves it alone, and later tests
    // get new numbers.
    uint32_t nextColourHandle = 0x5000;
    bool logging = true;
};

State& state() {
    static State s;
    return s;
}

// The caller holds the mutex. What a and b mean depends on the call: for a read a is the count
// asked for, for a seek they are offset and origin.
void record(State& s, memk::Op op, int32_t handle, int32_t a, int32_t b, int32_t result) {
    if (s.logging) s.log.push_back({op, handle, a, b, result});
}

// Null for a number out of range or a closed handle. The pointer leads into the vector, which may
// move when a file is opened, so it must not be kept beyond the lock.
Handle* lookup(State& s, int32_t handle) {
    if (handle < 0 || static_cast<size_t>(handle) >= s.handles.size()) return nullptr;
    Handle& h = s.handles[static_cast<size_t>(handle)];
    return h.open ? &h : nullptr;
}

// The caller holds the mutex, which cannot be taken twice by one thread. Nothing is logged here,
// so an open through hostOpen() leaves no trace among the recorded calls. Truncation empties a
// file that exists; a missing one needs create, or the answer is -1.
int32_t openLocked(State& s, const std::string& name, bool create, bool truncate) {
    auto it = s.files.find(name);
    if (it == s.files.end()) {
        if (!create) return -1;
        s.files[name] = File{};
    } else if (truncate) {
        it->second.bytes.clear();
    }
    Handle h;
    h.name = name;
    h.open = true;
    s.handles.push_back(h);
    return static_cast<int32_t>(s.handles.size() - 1);
}

} // namespace

namespace memk {

void reset() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.files.clear();
    s.handles.clear();
    s.log.clear();
    s.faults = Faults{};
    s.reads = s.seeks = s.writes = 0;
    s.colourEntries.clear();
    s.colourCount = -1;
    s.logging = true;
}

void putFile(const std::string& name, const std::string& bytes) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.files[name].bytes = bytes;
}

bool hasFile(const std::string& name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.files.count(name) != 0;
}

std::string fileBytes(const std::string& name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.files.find(name);
    return it == s.files.end() ? std::string() : it->second.bytes;
}

int32_t hostOpen(const std::string& name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return openLocked(s, name, false, false);
}

int32_t position(int32_t handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Handle* h = lookup(s, handle);
    return h == nullptr ? -1 : static_cast<int32_t>(h->position);
}

void hostClose(int32_t handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (Handle* h = lookup(s, handle)) h->open = false;
}

int32_t openHandles() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int32_t n = 0;
    for (const Handle& h : s.handles)
        n += h.open ? 1 : 0;
    return n;
}

// The counters start again, so a fault number counts from this call: readFailAt = 2 fails the
// second read after it. A number of 0 matches nothing, because the counters are raised before they
// are compared.
void setFaults(const Faults& faults) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.faults = faults;
    s.reads = s.seeks = s.writes = 0;
}

std::vector<Call> calls() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.log;
}

void clearCalls() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.log.clear();
}

// Takes no lock itself, since calls() does; locking here as well would deadlock. It counts over a
// copy of the log.
int32_t countOf(Op op) {
    int32_t n = 0;
    for (const Call& c : calls())
        n += c.op == op ? 1 : 0;
    return n;
}

std::vector<uint8_t> lastColourEntries() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.colourEntries;
}

int32_t lastColourCount() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.colourCount;
}

void setLogging(bool on) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.logging = on;
}

} // namespace memk

extern "C" {

int32_t krnOpen(const char* name, int32_t flags, int32_t mode) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int32_t result = -1;
    if (!s.faults.failOpen && name != nullptr) {
        result =
            openLocked(s, name, (flags & KRN_OPEN_CREATE) != 0, (flags & KRN_OPEN_TRUNCATE) != 0);
    }
    // No handle exists before the open, so the flags take the handle's place in the record and the
    // mode follows as a.
    record(s, memk::Op::Open, flags, mode, 0, result);
    return result;
}

int32_t krnClose(int32_t handle) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    Handle* h = lookup(s, handle);
    if (h != nullptr) h->open = false;
    record(s, memk::Op::Close, handle, 0, 0, h != nullptr ? 0 : -1);
    return h != nullptr ? 0 : -1;
}

int32_t krnRead(int32_t handle, void* buffer, int32_t count) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.reads;
    Handle* h = lookup(s, handle);
    int32_t result = -1;
    if (h != nullptr && count >= 0 && s.reads != s.faults.readFailAt) {
        const std::string& bytes = s.files[h->name].bytes;
        const int64_t size = static_cast<int64_t>(bytes.size());
        // A seek may have gone past the end; that counts as nothing left, not as a negative
        // amount.
        const int64_t available = h->position >= size ? 0 : size - h->position;
        // With 10 bytes, position 8 and a count of 4, the read gives 2. At the end it gives 0,
        // while -1 is kept for a bad handle, a negative count or an armed fault, all of which
        // leave the position as it was.
        const int64_t n = available < count ? available : count;
        if (n > 0) memcpy(buffer, bytes.data() + h->position, static_cast<size_t>(n));
        h->position += n;
        result = static_cast<int32_t>(n);
    }
    record(s, memk::Op::Read, handle, count, 0, result);
    return result;
}

int32_t krnSeek(int32_t handle, int32_t offset, int32_t origin) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.seeks;
    Handle* h = lookup(s, handle);
    int32_t result = -1;
    if (h != nullptr && s.seeks != s.faults.seekFailAt) {
        int64_t base = 0;
        if (origin == KRN_SEEK_CURRENT)
            base = h->position;
        else if (origin == KRN_SEEK_END)
            base = static_cast<int64_t>(s.files[h->name].bytes.size());
        const int64_t target = base + offset;
        const bool known =
            origin == KRN_SEEK_START || origin == KRN_SEEK_CURRENT || origin == KRN_SEEK_END;
        // Positions past the end are allowed, as in a real file; one before the start, or too
        // large for the 32-bit result, fails and leaves the position unchanged.
        if (known && target >= 0 && target <= INT32_MAX) {
            h->position = target;
            result = static_cast<int32_t>(target);
        }
    }
    record(s, memk::Op::Seek, handle, offset, origin, result);
    return result;
}

int32_t krnWrite(int32_t handle, const void* bytes, int32_t count) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.writes;
    Handle* h = lookup(s, handle);
    int32_t result = -1;
    if (h != nullptr && count >= 0 && s.writes != s.faults.writeFailAt) {
        int32_t n = count;
        // A short write stores one byte less and says so: 4 asked for, 3 written and answered. The
        // writer turns that difference into RES_SHORT_WRITE.
        if (s.writes == s.faults.writeShortAt && n > 0) n -= 1;
        std::string& file = s.files[h->name].bytes;
        const size_t end = static_cast<size_t>(h->position) + static_cast<size_t>(n);
        // The file grows when needed and does not shrink. Writing 2 bytes at position 10 of a
        // 4-byte file makes it 12 long, with zeros in bytes 4 to 9.
        if (file.size() < end) file.resize(end, '\0');
        memcpy(&file[static_cast<size_t>(h->position)], bytes, static_cast<size_t>(n));
        h->position += n;
        result = n;
    }
    record(s, memk::Op::Write, handle, count, 0, result);
    return result;
}

uint32_t krnMakeColourTable(const void* entries, int32_t count) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const uint8_t* p = static_cast<const uint8_t*>(entries);
    // Four bytes per entry, so a count of 2 copies 8 bytes. A negative count copies nothing but is
    // still kept in colourCount as it came.
    s.colourEntries.assign(p, p + 4 * (count > 0 ? count : 0));
    s.colourCount = count;
    const uint32_t handle = ++s.nextColourHandle;
    record(s, memk::Op::MakeColourTable, count, 0, 0, static_cast<int32_t>(handle));
    return handle;
}

} // extern "C"

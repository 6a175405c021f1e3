// An in-memory kernel for measuring the module's own cost: files are strings,
// handles index a table, and nothing is logged or locked.
#include "lean_kernel.h"

#include <string.h>

#include <map>
#include <vector>

#include "host/kernel.h"

namespace {

// The pointer stays valid while other files are added, because a std::map does not move its
// elements.
struct Handle {
    std::string* file;
    int64_t position;
};

std::map<std::string, std::string>& files() {
    static std::map<std::string, std::string> f;
    return f;
}
std::vector<Handle>& handles() {
    static std::vector<Handle> h;
    return h;
}

} // namespace

void leanPut(const std::string& name, std::string bytes) {
    files()[name] = std::move(bytes);
}
// An unknown name is added as an empty file. The reference is to the live content, so later writes
// show through it.
const std::string& leanGet(const std::string& name) {
    return files()[name];
}

extern "C" {

// The handle is the index of the new entry. Truncating clears the string in place, so other
// handles on that file see it empty too.
int32_t krnOpen(const char* name, int32_t flags, int32_t) {
    auto it = files().find(name);
    if (it == files().end()) {
        if (!(flags & KRN_OPEN_CREATE)) return -1;
        it = files().emplace(name, std::string()).first;
    }
    if (flags & KRN_OPEN_TRUNCATE) it->second.clear();
    handles().push_back({&it->second, 0});
    return static_cast<int32_t>(handles().size() - 1);
}

int32_t krnClose(int32_t handle) {
    // Only the last entry can go without shifting the index of another open handle; closing an
    // earlier one leaves the table as it is.
    if (handle == static_cast<int32_t>(handles().size()) - 1) handles().pop_back();
    return 0;
}

int32_t krnRead(int32_t handle, void* buffer, int32_t count) {
    Handle& h = handles()[static_cast<size_t>(handle)];
    const int64_t size = static_cast<int64_t>(h.file->size());
    // Reads stop at the end: with 100 bytes, position 90 and count 64, 10 are copied; at or past
    // the end the answer is 0.
    const int64_t available = h.position >= size ? 0 : size - h.position;
    const int32_t n = static_cast<int32_t>(available < count ? available : count);
    memcpy(buffer, h.file->data() + h.position, static_cast<size_t>(n));
    h.position += n;
    return n;
}

int32_t krnSeek(int32_t handle, int32_t offset, int32_t origin) {
    Handle& h = handles()[static_cast<size_t>(handle)];
    // Origin 1 counts from the current position, other values from the start. A negative target is
    // refused and the position kept; one past the end is accepted.
    const int64_t target = (origin == 1 ? h.position : 0) + offset;
    if (target < 0) return -1;
    h.position = target;
    return static_cast<int32_t>(target);
}

int32_t krnWrite(int32_t handle, const void* bytes, int32_t count) {
    Handle& h = handles()[static_cast<size_t>(handle)];
    const size_t end = static_cast<size_t>(h.position) + static_cast<size_t>(count);
    // Grows the file only when the write passes its end: size 10, position 8 and count 5 give size
    // 13. A gap left by a seek is filled with zeros.
    if (h.file->size() < end) h.file->resize(end);
    memcpy(&(*h.file)[static_cast<size_t>(h.position)], bytes, static_cast<size_t>(count));
    h.position += count;
    return count;
}

uint32_t krnMakeColourTable(const void*, int32_t) {
    return 1;
}

} // extern "C"

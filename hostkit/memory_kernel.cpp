// Files are malloc'd byte runs in a map by name; handles index a table whose
// closed slots are used again. Nothing is logged or locked: what the module
// costs over it is the module's own work and a copy.
#include "memory_kernel.h"

#include <stdlib.h>
#include <string.h>

#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int32_t KNOWN_FLAGS = KRN_OPEN_WRITE_ONLY | KRN_OPEN_READ_WRITE | KRN_OPEN_APPEND |
                                KRN_OPEN_CREATE | KRN_OPEN_TRUNCATE | KRN_OPEN_EXCLUSIVE |
                                KRN_OPEN_BINARY;
// Positions and sizes are answered in 32 bits.
constexpr size_t FILE_MAX_SIZE = INT32_MAX;
constexpr int32_t TABLE_MAX_ENTRIES = 256;

// Owns its run of bytes. Copying is ruled out because two owners would free the same data; size
// counts the bytes in use, capacity those allocated.
struct MemoryFile {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    MemoryFile() = default;
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() { free(data); }
};

struct Handle {
    MemoryFile* file = nullptr; // null: a free slot
    size_t position = 0;
    bool reads = false;
    bool writes = false;
    bool appends = false;
};

struct Kernel {
    // Owns the files; handles hold plain pointers to them, so forgetHandles has to run before an
    // entry is erased.
    std::map<std::string, std::unique_ptr<MemoryFile>> files;
    std::vector<Handle> handles;
    std::vector<std::vector<uint8_t>> colourTables;
};

Kernel& kernel() {
    static Kernel k;
    return k;
}

// Every handle on file answers -1 from now on.
void forgetHandles(const MemoryFile* file) {
    // All slots are checked, as one file may be open several times. The slots cleared here are
    // free for newHandle, so an old number can later stand for another file.
    for (Handle& h : kernel().handles) {
        if (h.file == file) h = Handle();
    }
}

// The pointer leads into the vector, and a later newHandle may move it; use it before opening
// anything else.
Handle* handleOf(int32_t handle) {
    std::vector<Handle>& handles = kernel().handles;
    if (handle < 0 || static_cast<size_t>(handle) >= handles.size()) return nullptr;
    Handle* h = &handles[static_cast<size_t>(handle)];
    return h->file != nullptr ? h : nullptr;
}

// Room for size bytes, growing by half again at least so that a save of
// 1024-byte pieces costs few copies. False when memory runs out.
bool reserve(MemoryFile* file, size_t size) {
    if (size <= file->capacity) return true;
    // From 4096 bytes, a request for 5120 yields 6144; a first request for 100 yields 4096.
    size_t capacity = file->capacity + file->capacity / 2;
    if (capacity < size) capacity = size;
    if (capacity < 4096) capacity = 4096;
    // On failure realloc leaves the old block alone, so the file keeps its data and capacity.
    void* grown = realloc(file->data, capacity);
    if (grown == nullptr) return false;
    file->data = static_cast<uint8_t*>(grown);
    file->capacity = capacity;
    return true;
}

int32_t newHandle(MemoryFile* file, int32_t flags) {
    Handle opened;
    opened.file = file;
    opened.writes = (flags & (KRN_OPEN_WRITE_ONLY | KRN_OPEN_READ_WRITE)) != 0;
    opened.reads = (flags & KRN_OPEN_WRITE_ONLY) == 0;
    opened.appends = (flags & KRN_OPEN_APPEND) != 0;
    std::vector<Handle>& handles = kernel().handles;
    // The lowest free number wins: with 0, 1 and 2 open, closing 1 makes the next open answer 1.
    for (size_t i = 0; i < handles.size(); ++i) {
        if (handles[i].file == nullptr) {
            handles[i] = opened;
            return static_cast<int32_t>(i);
        }
    }
    if (handles.size() >= static_cast<size_t>(INT32_MAX)) return -1;
    handles.push_back(opened);
    return static_cast<int32_t>(handles.size() - 1);
}

} // namespace

bool memoryFilePut(const std::string& name, const void* bytes, size_t size) {
    // Comes first, so the old file is gone even when the new one is refused. It also frees the old
    // contents: bytes must not point into them, as a pointer from memoryFileBytes for this name
    // would.
    memoryFileRemove(name);
    if (size > FILE_MAX_SIZE) return false;
    std::unique_ptr<MemoryFile> file(new MemoryFile);
    if (size > 0) {
        if (!reserve(file.get(), size)) return false;
        memcpy(file->data, bytes, size);
        file->size = size;
    }
    kernel().files[name] = std::move(file);
    return true;
}

// For a file that has had no bytes stored, *bytes is null and *size 0.
bool memoryFileBytes(const std::string& name, const uint8_t** bytes, size_t* size) {
    const auto it = kernel().files.find(name);
    if (it == kernel().files.end()) return false;
    *bytes = it->second->data;
    *size = it->second->size;
    return true;
}

void memoryFileRemove(const std::string& name) {
    const auto it = kernel().files.find(name);
    if (it == kernel().files.end()) return;
    forgetHandles(it->second.get());
    kernel().files.erase(it);
}

extern "C" {

int32_t krnOpen(const char* name, int32_t flags, int32_t) {
    if (name == nullptr || (flags & ~KNOWN_FLAGS) != 0) return -1;
    if ((flags & KRN_OPEN_WRITE_ONLY) && (flags & KRN_OPEN_READ_WRITE)) return -1;
    std::map<std::string, std::unique_ptr<MemoryFile>>& files = kernel().files;
    auto it = files.find(name);
    // KRN_OPEN_EXCLUSIVE counts only together with KRN_OPEN_CREATE.
    if (it != files.end() && (flags & KRN_OPEN_CREATE) && (flags & KRN_OPEN_EXCLUSIVE)) return -1;
    if (it == files.end()) {
        if (!(flags & KRN_OPEN_CREATE)) return -1;
        it = files.emplace(name, std::unique_ptr<MemoryFile>(new MemoryFile)).first;
    }
    const bool writes = (flags & (KRN_OPEN_WRITE_ONLY | KRN_OPEN_READ_WRITE)) != 0;
    // Only size drops: the block stays for the next writes, and other handles on the file keep
    // positions that may now be past its end.
    if ((flags & KRN_OPEN_TRUNCATE) && writes) it->second->size = 0;
    return newHandle(it->second.get(), flags);
}

int32_t krnClose(int32_t handle) {
    Handle* h = handleOf(handle);
    if (h == nullptr) return -1;
    *h = Handle();
    return 0;
}

int32_t krnRead(int32_t handle, void* buffer, int32_t count) {
    Handle* h = handleOf(handle);
    if (h == nullptr || !h->reads || count < 0 || (buffer == nullptr && count > 0)) return -1;
    const size_t size = h->file->size;
    // Keeps the unsigned subtraction from wrapping when the position is past the end; such a read
    // answers 0. At position 8 of 10 bytes, a count of 5 gives 2.
    const size_t available = h->position >= size ? 0 : size - h->position;
    const size_t n =
        available < static_cast<size_t>(count) ? available : static_cast<size_t>(count);
    if (n > 0) memcpy(buffer, h->file->data + h->position, n);
    h->position += n;
    return static_cast<int32_t>(n);
}

int32_t krnSeek(int32_t handle, int32_t offset, int32_t origin) {
    Handle* h = handleOf(handle);
    if (h == nullptr) return -1;
    int64_t from = 0;
    if (origin == KRN_SEEK_CURRENT)
        from = static_cast<int64_t>(h->position);
    else if (origin == KRN_SEEK_END)
        from = static_cast<int64_t>(h->file->size);
    else if (origin != KRN_SEEK_START)
        return -1;
    // Both terms fit in 32 bits, so the sum cannot overflow 64.
    const int64_t target = from + offset;
    // A target past the end is accepted and leaves the size alone; krnWrite fills the gap.
    if (target < 0 || target > INT32_MAX) return -1;
    h->position = static_cast<size_t>(target);
    return static_cast<int32_t>(target);
}

int32_t krnWrite(int32_t handle, const void* bytes, int32_t count) {
    Handle* h = handleOf(handle);
    if (h == nullptr || !h->writes || count < 0 || (bytes == nullptr && count > 0)) return -1;
    MemoryFile* file = h->file;
    // An appending handle writes at the end as it stands now, wherever its position was or another
    // handle has written.
    const size_t at = h->appends ? file->size : h->position;
    const size_t n = static_cast<size_t>(count);
    // at and n are each at most INT32_MAX, so the sum fits in size_t.
    if (at > FILE_MAX_SIZE || n > FILE_MAX_SIZE - at) return -1;
    const size_t end = at + n;
    // Done before any byte changes, so a failure leaves file and position as they were. With 10
    // bytes and position 20, writing 5 asks for 25: bytes 10 to 19 become zeros, which also covers
    // what a truncation left in the block.
    if (!reserve(file, end)) return -1;
    // A write past the end fills the gap with zeros, as a file system does.
    if (at > file->size) memset(file->data + file->size, 0, at - file->size);
    if (n > 0) memcpy(file->data + at, bytes, n);
    if (end > file->size) file->size = end;
    h->position = end;
    return count;
}

uint32_t krnMakeColourTable(const void* entries, int32_t count) {
    if (count < 0 || count > TABLE_MAX_ENTRIES || (entries == nullptr && count > 0)) return 0;
    const uint8_t* from = static_cast<const uint8_t*>(entries);
    std::vector<std::vector<uint8_t>>& tables = kernel().colourTables;
    const size_t bytes = static_cast<size_t>(count) * 4;
    for (size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].size() == bytes && (bytes == 0 || memcmp(tables[i].data(), from, bytes) == 0))
            return static_cast<uint32_t>(i + 1);
    }
    tables.emplace_back(from, from + bytes);
    // The handle is the index plus 1, which keeps 0 for refusals; tables are not dropped, so a
    // handle stays good for the life of the process.
    return static_cast<uint32_t>(tables.size());
}

} // extern "C"

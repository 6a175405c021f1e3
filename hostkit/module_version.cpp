// The release of a loaded module, as the module's file records it: the
// VERSIONINFO resource of the DLL, or on Linux the packaging-metadata note
// (.note.package, owner "FDO") that the library carries as a JSON object.
#include "module_loader.h"

#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#endif

namespace {

// Refuses instead of cutting short: 5 characters need a capacity of 6, and an empty text counts as
// not found.
bool copyOut(const char* text, size_t length, char* version, size_t capacity) {
    if (length == 0 || length >= capacity) return false;
    memcpy(version, text, length);
    version[length] = '\0';
    return true;
}

#if !defined(_WIN32)
constexpr uint32_t NOTE_PACKAGING_METADATA = 0xcafe1a7e;

// Passed through dl_iterate_phdr's void pointer: what to look for, where to write, and the
// outcome.
struct Search {
    uintptr_t base; // the module's load address
    char* version;
    size_t capacity;
    bool found;
};

// The string value of "version" in the note's JSON object.
bool versionFromJson(const char* json, size_t length, Search* search) {
    static const char KEY[] = "\"version\":\"";
    const char* end = json + length;
    // The key is 11 characters and the test is strict, so at least one byte is left for the value.
    // It must match exactly, without a space after the colon: {"version":"1.0.0"} gives 1.0.0.
    for (const char* p = json; p + sizeof KEY - 1 < end; ++p) {
        if (memcmp(p, KEY, sizeof KEY - 1) != 0) continue;
        const char* value = p + sizeof KEY - 1;
        const char* close = static_cast<const char*>(memchr(value, '"', static_cast<size_t>(end - value)));
        if (close == nullptr) return false;
        return copyOut(value, static_cast<size_t>(close - value), search->version, search->capacity);
    }
    return false;
}

int searchObject(dl_phdr_info* object, size_t, void* data) {
    Search* search = static_cast<Search*>(data);
    // Returning 0 moves on to the next loaded object; any other value ends the walk.
    if (object->dlpi_addr != search->base) return 0;
    for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        const char* p = reinterpret_cast<const char*>(object->dlpi_addr + segment.p_vaddr);
        const char* end = p + segment.p_memsz;
        while (static_cast<size_t>(end - p) >= sizeof(ElfW(Nhdr))) {
            ElfW(Nhdr) note;
            // Copied out, so that p need not be aligned for the header.
            memcpy(&note, p, sizeof note);
            // Name and description are each padded to 4 bytes: 5 becomes 8, 4 stays 4.
            const size_t name = (note.n_namesz + 3u) & ~size_t{3};
            const size_t desc = (note.n_descsz + 3u) & ~size_t{3};
            const char* text = p + sizeof note;
            // The name is checked first, so the subtraction cannot wrap; passing both tests keeps
            // p at or before end.
            if (name > static_cast<size_t>(end - text) || desc > static_cast<size_t>(end - text) - name)
                break;
            // The size of 4 counts the terminating zero, which memcmp compares too.
            if (note.n_type == NOTE_PACKAGING_METADATA && note.n_namesz == 4 &&
                memcmp(text, "FDO", 4) == 0) {
                // The unpadded size is passed, keeping padding bytes out of the JSON.
                search->found = versionFromJson(text + name, note.n_descsz, search);
                return 1;
            }
            p = text + name + desc;
        }
    }
    // The module's object was found without a matching note, so the remaining objects need no look
    // and found stays false.
    return 1;
}
#endif

} // namespace

bool xbmModuleVersion(const XbmModule* module, char* version, size_t capacity) {
    if (module->library == nullptr || capacity == 0) return false;
#if defined(_WIN32)
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(static_cast<HMODULE>(module->library), path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) return false;
    void* block = HeapAlloc(GetProcessHeap(), 0, size);
    if (block == nullptr) return false;
    bool found = false;
    void* value = nullptr;
    UINT length = 0;
    if (GetFileVersionInfoW(path, 0, size, block) &&
        VerQueryValueA(block, "\\StringFileInfo\\040904B0\\ProductVersion", &value, &length) &&
        length > 0) {
        const char* text = static_cast<const char*>(value);
        // value points into block, so the text is copied before HeapFree.
        found = copyOut(text, strnlen(text, length), version, capacity);
    }
    HeapFree(GetProcessHeap(), 0, block);
    return found;
#else
    link_map* map = nullptr;
    if (dlinfo(module->library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return false;
    // l_addr and dlpi_addr hold the same load address for one object, which lets searchObject pick
    // out the module.
    Search search = {static_cast<uintptr_t>(map->l_addr), version, capacity, false};
    dl_iterate_phdr(searchObject, &search);
    return search.found;
#endif
}

/*
 * Finds the module's library, loads it and looks up its entry points. A program may first ask
 * xbmModuleNearProgram for a path, then passes it to xbmModuleOpen, which fills an XbmModule;
 * xbmModulePath and xbmModuleByOrdinal work on that open module, and xbmModuleClose ends its use.
 * The library pointer tells the state: null means nothing is loaded.
 */
#include "module_loader.h"

#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

// Copies the bits of a looked-up address into a function pointer, as C++ does not promise a plain
// cast between the two; the assertion stops the build where their sizes differ.
template <typename F> F as(void* p) {
    F f;
    static_assert(sizeof f == sizeof p, "function and data pointers differ");
    __builtin_memcpy(&f, &p, sizeof f);
    return f;
}

} // namespace

const char* xbmModuleDefaultPath() {
#if defined(_WIN32)
    return "xbmfilter.dll";
#else
    return "libxbmfilter.so";
#endif
}

namespace {

// The running program's folder, with its final separator.
bool programFolder(char* folder, size_t capacity) {
    char program[4096];
#if defined(_WIN32)
    const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    // A name cut short comes back with n equal to the buffer size.
    if (n == 0 || n >= sizeof program) return false;
#else
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    if (n <= 0) return false;
    program[n] = '\0';
#endif
    char* slash = strrchr(program, '/');
    char* backslash = strrchr(program, '\\');
    // The later separator of either kind ends the folder: /opt/app/bin/tool becomes /opt/app/bin/.
    if (backslash != nullptr && (slash == nullptr || backslash > slash)) slash = backslash;
    if (slash == nullptr) return false;
    slash[1] = '\0';
    const int written = snprintf(folder, capacity, "%s", program);
    return written > 0 && static_cast<size_t>(written) < capacity;
}

bool fileExists(const char* path) {
#if defined(_WIN32)
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
#else
    return access(path, F_OK) == 0;
#endif
}

} // namespace

bool xbmModuleNearProgram(const char* relativeFolder, char* path, size_t capacity) {
    char folder[4096];
    if (!programFolder(folder, sizeof folder)) return false;
    const int beside = snprintf(path, capacity, "%s%s", folder, xbmModuleDefaultPath());
    if (beside <= 0 || static_cast<size_t>(beside) >= capacity) return false;
    // From here on path holds the answer to fall back on, so the returns below that find nothing
    // better are still true.
    if (fileExists(path) || relativeFolder == nullptr || relativeFolder[0] == '\0') return true;
    char installed[4096];
    // With ../lib as relativeFolder, /opt/app/bin/ leads to /opt/app/bin/../lib/libxbmfilter.so.
    const int written = snprintf(installed, sizeof installed, "%s%s/%s", folder, relativeFolder,
                                 xbmModuleDefaultPath());
    if (written <= 0 || static_cast<size_t>(written) >= sizeof installed) return true;
#if defined(_WIN32)
    for (char* c = installed; *c != '\0'; ++c) {
        if (*c == '/') *c = '\\';
    }
#endif
    if (!fileExists(installed)) return true;
    return snprintf(path, capacity, "%s", installed) == written;
}

bool xbmModulePath(const XbmModule* module, char* path, size_t capacity) {
    if (module->library == nullptr || capacity == 0) return false;
#if defined(_WIN32)
    const DWORD n = GetModuleFileNameA(static_cast<HMODULE>(module->library), path,
                                       static_cast<DWORD>(capacity));
    return n > 0 && n < capacity;
#else
    // dladdr works from an address inside the library, so info must already be resolved.
    Dl_info where;
    void* entry;
    __builtin_memcpy(&entry, &module->info, sizeof entry);
    if (dladdr(entry, &where) == 0 || where.dli_fname == nullptr) return false;
    char resolved[PATH_MAX];
    // Without a resolvable path, the name the loader recorded is used.
    const char* name = realpath(where.dli_fname, resolved) != nullptr ? resolved : where.dli_fname;
    const int written = snprintf(path, capacity, "%s", name);
    return written > 0 && static_cast<size_t>(written) < capacity;
#endif
}

bool xbmModuleOpen(const char* path, XbmModule* module, char* error, size_t capacity) {
    // Set first so that xbmModuleClose does nothing after a failed load.
    module->library = nullptr;
#if defined(_WIN32)
    module->library = reinterpret_cast<void*>(LoadLibraryA(path));
    if (module->library == nullptr) {
        snprintf(error, capacity, "cannot load %s (error %lu)", path,
                 static_cast<unsigned long>(GetLastError()));
        return false;
    }
#else
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call;
    // RTLD_LOCAL keeps the module's symbols out of lookups by libraries loaded later.
    module->library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module->library == nullptr) {
        snprintf(error, capacity, "cannot load %s: %s", path, dlerror());
        return false;
    }
#endif
#if defined(_WIN32)
    // A Windows host binds the filter's entry points by ordinal.
    module->info = as<FltInfoFunction>(xbmModuleByOrdinal(module, 100));
    module->load = as<FltLoadFunction>(xbmModuleByOrdinal(module, 101));
    module->save = as<FltSaveFunction>(xbmModuleByOrdinal(module, 102));
#else
    module->info = as<FltInfoFunction>(dlsym(module->library, "fltInfo"));
    module->load = as<FltLoadFunction>(dlsym(module->library, "fltLoad"));
    module->save = as<FltSaveFunction>(dlsym(module->library, "fltSave"));
#endif
    if (module->info == nullptr || module->load == nullptr || module->save == nullptr) {
        snprintf(error, capacity, "%s lacks fltInfo, fltLoad or fltSave", path);
        // Unloads again, so a false return leaves no library to close.
        xbmModuleClose(module);
        return false;
    }
    return true;
}

void* xbmModuleByOrdinal(const XbmModule* module, uint16_t ordinal) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(module->library), MAKEINTRESOURCEA(ordinal)));
#else
    (void)module;
    (void)ordinal;
    return nullptr;
#endif
}

void xbmModuleClose(XbmModule* module) {
    // A second close is ignored. The three function pointers keep their old values and must not be
    // called afterwards.
    if (module->library == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(module->library));
#else
    dlclose(module->library);
#endif
    module->library = nullptr;
}

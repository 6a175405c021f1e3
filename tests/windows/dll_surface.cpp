// Loads xbmfilter.dll with LoadLibrary and checks what a host relies on: the
// entry points by ordinal and by name are the same, and DllMain answers 1 for
// every reason.
#include <windows.h>

#include <stdio.h>

#include "module_loader.h"

namespace {

// Opens the module named by the first argument, or the default path, and compares the addresses
// xbmModuleOpen found with those GetProcAddress gives for the same names. It then calls DllMain
// directly through its exported address. Results go through check, which counts failures without
// stopping, so one run reports them all; only a failed open ends the program early. The exit
// status is 0 when nothing failed and 1 otherwise.
typedef BOOL(WINAPI* DllMainFunction)(HINSTANCE, DWORD, LPVOID);

int failures = 0;

void check(bool ok, const char* what) {
    printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

} // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : xbmModuleDefaultPath();
    XbmModule module;
    char error[512];
    if (!xbmModuleOpen(path, &module, error, sizeof error)) {
        printf("FAIL: %s\n", error);
        return 1;
    }
    HMODULE library = static_cast<HMODULE>(module.library);
    const struct {
        const char* name;
        void* byOrdinal;
    } entries[] = {{"fltInfo", reinterpret_cast<void*>(module.info)},
                   {"fltLoad", reinterpret_cast<void*>(module.load)},
                   {"fltSave", reinterpret_cast<void*>(module.save)}};
    for (const auto& e : entries) {
        char what[64];
        snprintf(what, sizeof what, "%s by name is the same as by ordinal", e.name);
        // The null test comes first because two failed lookups would otherwise compare equal and
        // pass.
        check(e.byOrdinal != nullptr &&
                  reinterpret_cast<void*>(GetProcAddress(library, e.name)) == e.byOrdinal,
              what);
    }
    void* byName = reinterpret_cast<void*>(GetProcAddress(library, "DllMain"));
    void* byOrdinal = xbmModuleByOrdinal(&module, 1);
    check(byName != nullptr && byName == byOrdinal, "DllMain is ordinal 1");
    check(xbmModuleByOrdinal(&module, 2) == nullptr && xbmModuleByOrdinal(&module, 99) == nullptr,
          "ordinals 2 to 99 are empty");

    DllMainFunction dllMain;
    // Copies the address bytes into a function pointer, so a null ordinal 1 stays null and the
    // test in the loop reports it instead of calling it.
    memcpy(&dllMain, &byOrdinal, sizeof dllMain);
    // Process detach comes last, so no other reason is sent after it and only the close follows.
    const DWORD reasons[] = {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH,
                             DLL_PROCESS_DETACH};
    for (DWORD reason : reasons) {
        char what[64];
        snprintf(what, sizeof what, "DllMain answers 1 for reason %lu",
                 static_cast<unsigned long>(reason));
        check(dllMain != nullptr &&
                  dllMain(reinterpret_cast<HINSTANCE>(library), reason, nullptr) == 1,
              what);
    }
    xbmModuleClose(&module);
    return failures == 0 ? 0 : 1;
}

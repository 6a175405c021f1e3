// Hosts built with other compilers call with the stack only 4-byte aligned.
// Every entry point is called here with the stack at each 4-byte offset of a
// 16-byte block, over files long enough for the wide reader steps, and must
// answer exactly what an aligned call answers.
#include <stdio.h>
#include <string.h>

#include <string>

#include "host_session.h"
#include "../support/file_bytes.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

// The entry point under test and the stack offset for it; a test program may
// keep state of its own.
XbmModule g_real;
uint32_t g_offset = 0;

// Calls a one-argument __stdcall function with esp moved down by offset from
// a 16-byte boundary before the argument is pushed.
int32_t callWithStackOffset(void* function, void* argument, uint32_t offset) {
    int32_t result;
    __asm__ volatile("movl %%esp, %%esi\n\t"
                     "andl $-16, %%esp\n\t"
                     "subl %[offset], %%esp\n\t"
                     "pushl %[argument]\n\t"
                     "call *%[function]\n\t"
                     "movl %%esi, %%esp\n\t"
                     : "=a"(result)
                     : [function] "r"(function), [argument] "r"(argument), [offset] "r"(offset)
                     : "esi", "ecx", "edx", "memory", "cc");
    return result;
}

int32_t XBM_CALL shiftedInfo(FltInfoRequest* request) {
    return callWithStackOffset(reinterpret_cast<void*>(g_real.info), request, g_offset);
}
int32_t XBM_CALL shiftedLoad(FltLoadRequest* request) {
    return callWithStackOffset(reinterpret_cast<void*>(g_real.load), request, g_offset);
}
int32_t XBM_CALL shiftedSave(FltSaveRequest* request) {
    return callWithStackOffset(reinterpret_cast<void*>(g_real.save), request, g_offset);
}

struct Outcome {
    int32_t infoResult;
    FltFileInfo info;
    int32_t loadResult;
    HostBitmap bitmap;
    int32_t saveResult;
    std::string saved;
};

// The saved file's names come from its path, so both runs save to the same one.
Outcome run(const XbmModule* module, const char* path, const char* savedPath) {
    Outcome o{};
    int32_t position = 0;
    o.infoResult = hostQueryInfo(module, path, &o.info, &position);
    o.loadResult = hostLoadImage(module, path, o.info.width, o.info.height, &o.bitmap);
    o.saveResult = hostSaveImage(module, savedPath, o.bitmap, HostSaveOptions{});
    o.saved = fileBytes(savedPath);
    return o;
}

// An X11-style picture, 12 values a line, some lines with tabs and CR.
void writePicture(const char* path, int width, int height) {
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return;
    fprintf(f, "#define p_width %d\n#define p_height %d\nstatic char p_bits[] = {\n", width,
            height);
    const int values = (width + 7) / 8 * height;
    for (int k = 0; k < values; ++k) {
        fprintf(f, "%s0x%02x,", k % 12 == 0 ? (k % 60 == 0 ? "\t" : "   ") : " ",
                (k * 2654435761u >> 9) & 0xFF);
        if (k % 12 == 11) fputs(k % 36 == 35 ? "\r\n" : "\n", f);
    }
    fputs("};\n", f);
    fclose(f);
}

} // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : xbmModuleDefaultPath();
    char error[512];
    if (!xbmModuleOpen(path, &g_real, error, sizeof error)) {
        printf("FAIL: %s\n", error);
        return 1;
    }
    XbmModule shifted = g_real;
    shifted.info = shiftedInfo;
    shifted.load = shiftedLoad;
    shifted.save = shiftedSave;

    writePicture("misaligned-picture.xbm", 200, 120);
    const Outcome aligned = run(&g_real, "misaligned-picture.xbm", "misaligned-out.xbm");
    check(aligned.infoResult == RES_OK && aligned.loadResult == RES_OK &&
              aligned.saveResult == RES_OK && aligned.bitmap.width == 200,
          "the picture loads and saves with the stack aligned");
    for (uint32_t offset = 0; offset < 16; offset += 4) {
        g_offset = offset;
        const Outcome o = run(&shifted, "misaligned-picture.xbm", "misaligned-out.xbm");
        char what[96];
        snprintf(what, sizeof what, "stack %u bytes below a 16-byte boundary: same answers",
                 static_cast<unsigned>(offset + 4));
        check(o.infoResult == aligned.infoResult && o.loadResult == aligned.loadResult &&
                  o.saveResult == aligned.saveResult &&
                  memcmp(&o.info, &aligned.info, sizeof o.info) == 0,
              what);
        snprintf(what, sizeof what, "stack %u bytes below a 16-byte boundary: same rows and file",
                 static_cast<unsigned>(offset + 4));
        check(o.bitmap.bits == aligned.bitmap.bits && o.saved == aligned.saved, what);
    }
    remove("misaligned-picture.xbm");
    remove("misaligned-out.xbm");
    xbmModuleClose(&g_real);
    return failures == 0 ? 0 : 1;
}

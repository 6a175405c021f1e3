/*
 * A small host built against an installed xbmfilter: it supplies the six kernel
 * operations itself (over stdio), loads the module at run time from the path
 * its build was given, and prints each file's size and a checksum of its rows.
 * usage: consumer FILE.xbm...
 *
 * The module is 32-bit, so the host is too. Built with CMake (CMakeLists.txt
 * beside this file):
 *   CFLAGS=-m32 cmake -S . -B build && cmake --build build
 * or with pkg-config:
 *   gcc -m32 $(pkg-config --cflags xbmfilter) \
 *     -DXBMFILTER_MODULE_PATH="\"$(pkg-config --variable=module xbmfilter)\"" \
 *     consumer.c -o consumer -rdynamic -ldl
 * -rdynamic (ENABLE_EXPORTS in CMake) exports the six kernel operations below
 * from the program, where the module finds them when it is loaded.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "xbmfilter.h"
#include "xbmfilter_kernel.h"
#include "xbmfilter_version.h"

#ifndef XBMFILTER_MODULE_PATH
#error "build with -DXBMFILTER_MODULE_PATH=\"...\" from the CMake package or pkg-config"
#endif

#define MAX_FILES 8
static FILE* files[MAX_FILES]; /* this host's open handles */

int32_t krnOpen(const char* name, int32_t flags, int32_t mode) {
    (void)mode;
    if ((flags & (KRN_OPEN_WRITE_ONLY | KRN_OPEN_READ_WRITE)) != 0) return -1; /* only reads */
    for (int32_t h = 0; h < MAX_FILES; ++h) {
        if (files[h] == NULL) {
            files[h] = fopen(name, "rb");
            return files[h] != NULL ? h : -1;
        }
    }
    return -1;
}

static FILE* fileOf(int32_t handle) {
    return handle >= 0 && handle < MAX_FILES ? files[handle] : NULL;
}

int32_t krnClose(int32_t handle) {
    FILE* f = fileOf(handle);
    if (f == NULL) return -1;
    fclose(f);
    files[handle] = NULL;
    return 0;
}

int32_t krnRead(int32_t handle, void* buffer, int32_t count) {
    FILE* f = fileOf(handle);
    if (f == NULL || count < 0) return -1;
    size_t n = fread(buffer, 1, (size_t)count, f);
    return ferror(f) ? -1 : (int32_t)n;
}

int32_t krnSeek(int32_t handle, int32_t offset, int32_t origin) {
    FILE* f = fileOf(handle);
    if (f == NULL || fseek(f, offset, origin == KRN_SEEK_CURRENT ? SEEK_CUR : SEEK_SET) != 0) return -1;
    return (int32_t)ftell(f);
}

int32_t krnWrite(int32_t handle, const void* bytes, int32_t count) {
    (void)handle;
    (void)bytes;
    (void)count;
    return -1;
}

uint32_t krnMakeColourTable(const void* entries, int32_t count) {
    (void)entries;
    (void)count;
    return 1;
}

static uint32_t checksum;

static int32_t receiveRow(uint32_t userData, ImageDescription* image, uint8_t* row, uint32_t flags,
                          int32_t rowIndex, int32_t rowCount, uint32_t value) {
    (void)userData, (void)flags, (void)rowIndex, (void)rowCount, (void)value;
    for (int32_t i = 0; i < (image->width + 7) / 8; ++i)
        checksum = checksum * 31u + row[i];
    return RES_OK;
}

int main(int argc, char** argv) {
    void* module = dlopen(XBMFILTER_MODULE_PATH, RTLD_NOW);
    if (module == NULL) {
        fprintf(stderr, "consumer: %s\n", dlerror());
        return 2;
    }
    FltInfoFunction info;
    FltLoadFunction load;
    void* p = dlsym(module, "fltInfo");
    memcpy(&info, &p, sizeof p);
    p = dlsym(module, "fltLoad");
    memcpy(&load, &p, sizeof p);
    printf("xbmfilter %s\n", XBMFILTER_VERSION);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        FltFileInfo fileInfo;
        FltInfoRequest query;
        memset(&fileInfo, 0, sizeof fileInfo);
        memset(&query, 0, sizeof query);
        query.fileHandle = krnOpen(argv[i], KRN_OPEN_BINARY, KRN_MODE_READ);
        query.fileInfo = &fileInfo;
        int32_t res = query.fileHandle >= 0 ? info(&query) : RES_OPEN_FAILED;
        if (query.fileHandle >= 0) krnClose(query.fileHandle);
        if (res == RES_OK) {
            ImageDescription image;
            FltLoadRequest request;
            memset(&image, 0, sizeof image);
            memset(&request, 0, sizeof request);
            image.width = fileInfo.width;
            image.height = fileInfo.height;
            request.fileName = argv[i];
            request.imageDescription = &image;
            request.rowCallback = receiveRow;
            checksum = 0;
            res = load(&request);
        }
        if (res != RES_OK) {
            printf("%s: refused (%d)\n", argv[i], (int)res);
            status = 1;
        } else {
            printf("%s: %d x %d, rows %08x\n", argv[i], (int)fileInfo.width, (int)fileInfo.height,
                   (unsigned)checksum);
        }
    }
    dlclose(module);
    return status;
}

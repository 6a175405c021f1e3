/*
 * A small host for the xbmfilter module: it loads the module at run time,
 * prints the module's release, queries and loads each XBM file named, and with
 * -o saves the last one through the module and loads the saved file back.
 *   usage: consumer [-o OUT.xbm] FILE.xbm...
 * The module is 32-bit, so the host is too. Every answer is checked; a failure
 * is named on stderr and the exit status is 1 (a file) or 2 (the module).
 *
 * Linux, with the xbmfilter-dev package, and gcc-multilib for -m32. The
 * kernel operations are in kernel_posix.c, exported from the program.
 *   $ cp -r /usr/share/doc/xbmfilter/examples xbm && cd xbm
 * Through pkg-config, whose file is in the i386 folder, which a 64-bit
 * pkg-config does not search (the module's path would be empty):
 *   $ export PKG_CONFIG_PATH=/usr/lib/i386-linux-gnu/pkgconfig
 *   $ gcc -m32 -std=c11 $(pkg-config --cflags xbmfilter) \
 *       -DXBMFILTER_MODULE_PATH="\"$(pkg-config --variable=module xbmfilter)\"" \
 *       consumer.c kernel_posix.c -o consumer -rdynamic -ldl
 *   $ ./consumer -o copy.xbm icon.xbm
 * Or through CMake, with CMakeLists.txt beside this file:
 *   $ CFLAGS=-m32 cmake -S . -B build && cmake --build build
 *   $ build/consumer -o copy.xbm icon.xbm
 * For a tree unpacked elsewhere than /usr, PKG_CONFIG_PATH=DIR/lib/i386-linux-gnu/pkgconfig
 * or CMAKE_PREFIX_PATH=DIR.
 *
 * Windows, in the top folder of the unpacked win32 zip. The kernel DLL,
 * VELKOR32.dll, is kernel_windows.c with VELKOR32.def; the program loads the
 * module from its own folder.
 * With MinGW-w64 (the cross compiler's names; gcc in an MSYS2 MinGW32 shell):
 *   $ mkdir host && cp bin/xbmfilter.dll host/
 *   $ i686-w64-mingw32-gcc -O2 -Iinclude -shared -o host/VELKOR32.dll \
 *       share/doc/xbmfilter/examples/kernel_windows.c share/doc/xbmfilter/examples/VELKOR32.def \
 *       -Wl,--enable-stdcall-fixup
 *   $ i686-w64-mingw32-gcc -O2 -std=c11 -Iinclude -o host/consumer.exe \
 *       share/doc/xbmfilter/examples/consumer.c -lversion
 * With MSVC, in an x86 Native Tools command prompt:
 *   > mkdir host && copy bin\xbmfilter.dll host\
 *   > cl /O2 /Iinclude /LD /Fehost\VELKOR32.dll share\doc\xbmfilter\examples\kernel_windows.c ^
 *       /link /DEF:share\doc\xbmfilter\examples\VELKOR32.def
 *   > cl /O2 /Iinclude /Fehost\consumer.exe share\doc\xbmfilter\examples\consumer.c version.lib
 * Then:
 *   > host\consumer.exe -o copy.xbm share\doc\xbmfilter\examples\icon.xbm
 */
#if !defined(_WIN32)
#define _GNU_SOURCE /* dlinfo and dl_iterate_phdr */
#endif
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <direct.h>
#include <process.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "xbmfilter.h"
#include "xbmfilter_kernel.h"
#include "xbmfilter_version.h"

#if !defined(_WIN32)
#ifndef XBMFILTER_MODULE_PATH
#error "build with -DXBMFILTER_MODULE_PATH=\"...\", from pkg-config or the CMake package"
#else
/* An empty path would make dlopen answer the program itself. */
_Static_assert(sizeof XBMFILTER_MODULE_PATH > 1,
               "XBMFILTER_MODULE_PATH is empty: pkg-config did not find xbmfilter; "
               "export PKG_CONFIG_PATH=/usr/lib/i386-linux-gnu/pkgconfig");
#endif
#endif

#define PATH_CAPACITY 4096
/* This host's own answer from a row callback, outside the module's codes. */
#define HOST_BAD_ROW (-1000)

typedef struct Module {
#if defined(_WIN32)
    HMODULE library;
#else
    void* library;
#endif
    FltInfoFunction info;
    FltLoadFunction load;
    FltSaveFunction save;
    /* The host opens a file for the query through the kernel the module uses. */
    int32_t(XBM_KERNEL_CALL* openFile)(const char* name, int32_t flags, int32_t mode);
    int32_t(XBM_KERNEL_CALL* closeFile)(int32_t handle);
    char path[PATH_CAPACITY];
} Module;

/* What each of the module's codes means; any other is a callback's own answer. */
static const char* resultText(int32_t res) {
    switch (res) {
    case RES_NO_MEMORY: return "out of memory";
    case RES_NO_WORK_BUFFER: return "no memory for the writer's buffer";
    case RES_SEEK_FAILED: return "cannot move in the file";
    case RES_SHORT_WRITE: return "cannot write the whole file";
    case RES_READ_FAILED: return "cannot read the file";
    case RES_NO_FILE_NAME: return "no usable file name";
    case RES_NOT_XBM: return "not an XBM image";
    case RES_OPEN_FAILED: return "cannot open or create the file";
    case RES_BAD_BIT_DEPTH: return "not a 1-bit image";
    case RES_BAD_BUFFER: return "the rows do not match the size";
    case RES_BAD_TEXT: return "not XBM text";
    case HOST_BAD_ROW: return "a row outside the picture";
    default: return "refused";
    }
}

/* ---- Loading the module and reading its release ------------------------ */

#if defined(_WIN32)
static int openModule(Module* module) {
    /* A full path: a bare name would be searched for, the current folder too. */
    const DWORD n = GetModuleFileNameA(NULL, module->path, sizeof module->path);
    char* slash = n > 0 && n < sizeof module->path ? strrchr(module->path, '\\') : NULL;
    if (slash == NULL || (size_t)(slash + 1 - module->path) + sizeof "xbmfilter.dll" > sizeof module->path) {
        fprintf(stderr, "consumer: cannot tell the program's folder\n");
        return 0;
    }
    strcpy(slash + 1, "xbmfilter.dll");
    module->library = LoadLibraryA(module->path);
    if (module->library == NULL) {
        fprintf(stderr, "consumer: cannot load %s (error %lu; VELKOR32.dll beside it?)\n", module->path,
                (unsigned long)GetLastError());
        return 0;
    }
    /* The entry points by ordinal, as the module's export table numbers them. */
    FARPROC info = GetProcAddress(module->library, MAKEINTRESOURCEA(100));
    FARPROC load = GetProcAddress(module->library, MAKEINTRESOURCEA(101));
    FARPROC save = GetProcAddress(module->library, MAKEINTRESOURCEA(102));
    if (info == NULL || load == NULL || save == NULL) {
        fprintf(stderr, "consumer: %s lacks ordinal 100, 101 or 102\n", module->path);
        FreeLibrary(module->library);
        return 0;
    }
    /* The kernel DLL the module imports, loaded with it; its operations by ordinal too. */
    HMODULE kernel = GetModuleHandleA("VELKOR32.dll");
    FARPROC openOp = kernel != NULL ? GetProcAddress(kernel, MAKEINTRESOURCEA(189)) : NULL;
    FARPROC closeOp = kernel != NULL ? GetProcAddress(kernel, MAKEINTRESOURCEA(188)) : NULL;
    if (openOp == NULL || closeOp == NULL) {
        fprintf(stderr, "consumer: the kernel VELKOR32.dll lacks ordinal 189 or 188\n");
        FreeLibrary(module->library);
        return 0;
    }
    memcpy(&module->info, &info, sizeof info);
    memcpy(&module->load, &load, sizeof load);
    memcpy(&module->save, &save, sizeof save);
    memcpy(&module->openFile, &openOp, sizeof openOp);
    memcpy(&module->closeFile, &closeOp, sizeof closeOp);
    return 1;
}

static void closeModule(Module* module) {
    FreeLibrary(module->library);
}

/* The full version, from the DLL's version resource. */
static int moduleRelease(const Module* module, char* version, size_t capacity) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(module->path, &ignored);
    void* block = size > 0 ? malloc(size) : NULL;
    if (block == NULL) return 0;
    void* value = NULL;
    UINT length = 0;
    int found = 0;
    if (GetFileVersionInfoA(module->path, 0, size, block) &&
        VerQueryValueA(block, "\\StringFileInfo\\040904B0\\ProductVersion", &value, &length) &&
        length > 0 && length < capacity) {
        memcpy(version, value, length);
        version[length] = '\0';
        found = 1;
    }
    free(block);
    return found;
}
#else
static int openModule(Module* module) {
    if (snprintf(module->path, sizeof module->path, "%s", XBMFILTER_MODULE_PATH) >= (int)sizeof module->path)
        return 0;
    module->library = dlopen(module->path, RTLD_NOW | RTLD_LOCAL);
    if (module->library == NULL) {
        fprintf(stderr, "consumer: %s\n", dlerror());
        return 0;
    }
    void* info = dlsym(module->library, "fltInfo");
    void* load = dlsym(module->library, "fltLoad");
    void* save = dlsym(module->library, "fltSave");
    if (info == NULL || load == NULL || save == NULL) {
        fprintf(stderr, "consumer: %s lacks fltInfo, fltLoad or fltSave\n", module->path);
        dlclose(module->library);
        return 0;
    }
    /* A data pointer into a function pointer, as POSIX allows, without a cast C forbids. */
    memcpy(&module->info, &info, sizeof info);
    memcpy(&module->load, &load, sizeof load);
    memcpy(&module->save, &save, sizeof save);
    /* kernel_posix.c, in this program. */
    module->openFile = krnOpen;
    module->closeFile = krnClose;
    return 1;
}

static void closeModule(Module* module) {
    dlclose(module->library);
}

/* The release is the "version" of the JSON object in the module's
 * packaging-metadata note (owner "FDO", type 0xcafe1a7e), which readelf -n
 * shows. It is read from the loaded module's PT_NOTE segments. */
typedef struct NoteSearch {
    uintptr_t base; /* the module's load address */
    char* version;
    size_t capacity;
    int found;
} NoteSearch;

static void versionFromJson(const char* json, size_t length, NoteSearch* search) {
    static const char KEY[] = "\"version\":\"";
    for (size_t i = 0; i + sizeof KEY - 1 < length; ++i) {
        if (memcmp(json + i, KEY, sizeof KEY - 1) != 0) continue;
        const char* value = json + i + sizeof KEY - 1;
        const char* quote = memchr(value, '"', length - i - (sizeof KEY - 1));
        const size_t n = quote != NULL ? (size_t)(quote - value) : 0;
        if (n == 0 || n >= search->capacity) return;
        memcpy(search->version, value, n);
        search->version[n] = '\0';
        search->found = 1;
        return;
    }
}

static int searchObject(struct dl_phdr_info* object, size_t size, void* data) {
    NoteSearch* search = data;
    (void)size;
    if (object->dlpi_addr != search->base) return 0;
    for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)* segment = &object->dlpi_phdr[i];
        if (segment->p_type != PT_NOTE) continue;
        const char* p = (const char*)(object->dlpi_addr + segment->p_vaddr);
        const char* end = p + segment->p_memsz;
        while ((size_t)(end - p) >= sizeof(ElfW(Nhdr))) {
            ElfW(Nhdr) note;
            memcpy(&note, p, sizeof note);
            const size_t name = (note.n_namesz + 3u) & ~(size_t)3;
            const size_t desc = (note.n_descsz + 3u) & ~(size_t)3;
            const char* text = p + sizeof note;
            /* A note that claims more than its segment holds ends the search. */
            if (name > (size_t)(end - text) || desc > (size_t)(end - text) - name) break;
            if (note.n_type == 0xcafe1a7e && note.n_namesz == 4 && memcmp(text, "FDO", 4) == 0) {
                versionFromJson(text + name, note.n_descsz, search);
                return 1;
            }
            p = text + name + desc;
        }
    }
    return 1;
}

static int moduleRelease(const Module* module, char* version, size_t capacity) {
    struct link_map* map = NULL;
    if (dlinfo(module->library, RTLD_DI_LINKMAP, &map) != 0 || map == NULL) return 0;
    NoteSearch search = {(uintptr_t)map->l_addr, version, capacity, 0};
    dl_iterate_phdr(searchObject, &search);
    return search.found;
}
#endif

/* ---- A picture in memory, loaded row by row ----------------------------- */

typedef struct Picture {
    int32_t width, height;
    size_t rowLength; /* (width + 7) / 8 bytes */
    uint8_t* rows;
} Picture;

static int32_t XBM_CALL receiveRow(uint32_t userData, ImageDescription* image, uint8_t* row,
                                   uint32_t flags, int32_t rowIndex, int32_t rowCount,
                                   uint32_t value) {
    Picture* picture = (Picture*)(uintptr_t)userData;
    (void)image, (void)flags, (void)rowCount, (void)value;
    if (rowIndex < 0 || rowIndex >= picture->height) return HOST_BAD_ROW;
    memcpy(picture->rows + (size_t)rowIndex * picture->rowLength, row, picture->rowLength);
    return RES_OK;
}

/* Queries and loads name; on RES_OK the picture holds its rows (free them). */
static int32_t loadPicture(const Module* module, const char* name, Picture* picture) {
    FltFileInfo fileInfo;
    FltInfoRequest query;
#if !defined(_WIN32)
    /* The kernel reads a backslash as a folder separator; such a name would open another file. */
    if (strchr(name, '\\') != NULL) return RES_NO_FILE_NAME;
#endif
    memset(&fileInfo, 0, sizeof fileInfo);
    memset(&query, 0, sizeof query);
    query.fileHandle = module->openFile(name, KRN_OPEN_BINARY, KRN_MODE_READ);
    if (query.fileHandle < 0) return RES_OPEN_FAILED;
    query.fileInfo = &fileInfo;
    int32_t res = module->info(&query);
    if (module->closeFile(query.fileHandle) != 0 && res == RES_OK) res = RES_READ_FAILED;
    if (res != RES_OK) return res;

    picture->width = fileInfo.width;
    picture->height = fileInfo.height;
    picture->rowLength = ((size_t)fileInfo.width + 7) / 8;
    /* The query refuses sizes of 0 or below; the product is checked before it is made. */
    if (picture->rowLength > SIZE_MAX / (size_t)picture->height) return RES_NO_MEMORY;
    picture->rows = malloc(picture->rowLength * (size_t)picture->height);
    if (picture->rows == NULL) return RES_NO_MEMORY;

    ImageDescription image;
    FltLoadRequest request;
    memset(&image, 0, sizeof image);
    memset(&request, 0, sizeof request);
    image.width = picture->width;
    image.height = picture->height;
    request.fileName = name;
    request.imageDescription = &image;
    request.rowCallback = receiveRow;
    request.userData = (uint32_t)(uintptr_t)picture;
    res = module->load(&request);
    if (res != RES_OK) {
        free(picture->rows);
        picture->rows = NULL;
    }
    return res;
}

static uint32_t checksum(const Picture* picture) {
    uint32_t sum = 0;
    for (size_t i = 0; i < picture->rowLength * (size_t)picture->height; ++i)
        sum = sum * 31u + picture->rows[i];
    return sum;
}

/* ---- Saving: the module fetches the rows through three callbacks -------- */

typedef struct SaveJob {
    const Picture* picture;
    ImageDescription prepared; /* the view the module writes: its width and height go into the file */
    uint8_t colourInfo[XBM_COLOUR_INFO_SIZE];
    uint8_t* rowBuffer;
} SaveJob;

static int32_t XBM_CALL prepare(ImageDescription* source, ImageDescription** prepared,
                                int32_t bitsPerPixel, uint32_t* state, uint8_t** rowBuffer,
                                uint32_t one, uint32_t value1, uint32_t value2,
                                uint8_t** colourInfo) {
    SaveJob* job = (SaveJob*)(uintptr_t)value1;
    (void)source, (void)bitsPerPixel, (void)state, (void)one, (void)value2;
    job->rowBuffer = malloc(job->picture->rowLength);
    if (job->rowBuffer == NULL) return RES_NO_MEMORY;
    memset(&job->prepared, 0, sizeof job->prepared);
    job->prepared.width = job->picture->width;
    job->prepared.height = job->picture->height;
    job->prepared.viewCode = XBM_VIEW_ASCENDING; /* height rows of (width + 7) / 8 bytes */
    memset(job->colourInfo, 0, sizeof job->colourInfo);
    job->colourInfo[XBM_COLOUR_INFO_INVERT_AT] = 255; /* set bits are black: write as fetched */
    *prepared = &job->prepared;
    *rowBuffer = job->rowBuffer;
    *colourInfo = job->colourInfo;
    return RES_OK;
}

static int32_t XBM_CALL fetchRow(ImageDescription* source, ImageDescription* prepared,
                                 uint8_t* rowBuffer, int32_t rowIndex, uint32_t one,
                                 uint32_t state, uint32_t value1, uint32_t value2,
                                 uint8_t* colourInfo) {
    const SaveJob* job = (const SaveJob*)(uintptr_t)value1;
    (void)source, (void)prepared, (void)one, (void)state, (void)value2, (void)colourInfo;
    if (rowIndex < 0 || rowIndex >= job->picture->height) return HOST_BAD_ROW;
    memcpy(rowBuffer, job->picture->rows + (size_t)rowIndex * job->picture->rowLength,
           job->picture->rowLength);
    return RES_OK;
}

static int32_t XBM_CALL release(ImageDescription* source, ImageDescription** prepared,
                                uint32_t* state, uint8_t** rowBuffer, uint8_t** colourInfo) {
    (void)source, (void)prepared, (void)state, (void)colourInfo;
    free(*rowBuffer);
    *rowBuffer = NULL;
    return RES_OK;
}

#if defined(_WIN32)
static int makeFolder(const char* path) { return _mkdir(path) == 0; }
static int removeFolder(const char* path) { return _rmdir(path) == 0; }
static int replaceFile(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}
static unsigned long processId(void) { return (unsigned long)_getpid(); }
#else
static int makeFolder(const char* path) { return mkdir(path, 0700) == 0; }
static int removeFolder(const char* path) { return rmdir(path) == 0; }
static int replaceFile(const char* from, const char* to) { return rename(from, to) == 0; }
static unsigned long processId(void) { return (unsigned long)getpid(); }
#endif

/* Saves the picture as target. A failed save leaves a partial file, so the
 * module writes into a fresh folder beside the target, to a file named after
 * the identifier wanted (out/my-icon.xbm: "my_icon", so my_icon_width,
 * my_icon_height, my_icon_bits), which replaces the target only when the save succeeded. */
static int32_t savePicture(const Module* module, const Picture* picture, const char* target) {
    char folder[PATH_CAPACITY], file[PATH_CAPACITY], stem[256];
    const char* slash = strrchr(target, '/');
#if defined(_WIN32)
    const char* backslash = strrchr(target, '\\');
    if (backslash != NULL && (slash == NULL || backslash > slash)) slash = backslash;
#else
    /* The module and the kernel read a backslash as a folder separator. */
    if (strchr(target, '\\') != NULL) return RES_NO_FILE_NAME;
#endif
    const char* base = slash != NULL ? slash + 1 : target;
    const size_t stemLength = strcspn(base, ".");
    if (stemLength == 0 || stemLength >= sizeof stem) return RES_NO_FILE_NAME;
    memcpy(stem, base, stemLength);
    stem[stemLength] = '\0';
    /* A C name, so that the file compiles: my-icon.xbm gives my_icon_bits. */
    for (char* c = stem; *c != '\0'; ++c) {
        if (!isalnum((unsigned char)*c) && *c != '_') *c = '_';
    }
    const int n = snprintf(folder, sizeof folder, "%.*s.%s.consumer-tmp-%lu", (int)(base - target),
                           target, base, processId());
    if (n < 0 || (size_t)n >= sizeof folder) return RES_NO_FILE_NAME;
    const int m = snprintf(file, sizeof file, "%s\\%s", folder, stem);
    if (m < 0 || (size_t)m >= sizeof file) return RES_NO_FILE_NAME;
    for (char* c = file; *c != '\0'; ++c) {
        if (*c == '/') *c = '\\';
    }
    if (!makeFolder(folder)) return RES_OPEN_FAILED;

    SaveJob job;
    ImageDescription source;
    FltSaveRequest request;
    memset(&job, 0, sizeof job);
    memset(&source, 0, sizeof source);
    memset(&request, 0, sizeof request);
    job.picture = picture;
    source.width = picture->width;
    source.height = picture->height;
    source.viewCode = XBM_VIEW_ASCENDING;
    request.fileName = file;
    request.imageDescription = &source; /* its view code gives the row order: 0, top row first */
    request.bitsPerPixel = 1;
    request.callbackValue1 = (uint32_t)(uintptr_t)&job;
    request.prepareCallback = prepare;
    request.fetchRowCallback = fetchRow;
    request.releaseCallback = release;
    int32_t res = module->save(&request);

#if !defined(_WIN32)
    for (char* c = file; *c != '\0'; ++c) {
        if (*c == '\\') *c = '/';
    }
#endif
    if (res == RES_OK && !replaceFile(file, target)) res = RES_OPEN_FAILED;
    if (res != RES_OK) remove(file);
    if (!removeFolder(folder) && res == RES_OK) res = RES_OPEN_FAILED;
    return res;
}

/* ---- The program --------------------------------------------------------- */

int main(int argc, char** argv) {
    const char* output = NULL;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "-o") == 0) {
        output = argv[2];
        first = 3;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: consumer [-o OUT.xbm] FILE.xbm...\n");
        return 2;
    }
    Module module;
    if (!openModule(&module)) return 2;
    char moduleVersion[128];
    if (!moduleRelease(&module, moduleVersion, sizeof moduleVersion)) {
        fprintf(stderr, "consumer: %s records no release\n", module.path);
        closeModule(&module);
        return 2;
    }
    printf("module %s (headers %s) from %s\n", moduleVersion, XBMFILTER_VERSION, module.path);

    int status = 0;
    Picture last = {0, 0, 0, NULL};
    const char* lastName = NULL;
    for (int i = first; i < argc; ++i) {
        Picture picture = {0, 0, 0, NULL};
        const int32_t res = loadPicture(&module, argv[i], &picture);
        if (res != RES_OK) {
            fprintf(stderr, "consumer: %s: %s (%d)\n", argv[i], resultText(res), (int)res);
            status = 1;
            continue;
        }
        printf("%s: %d x %d, rows %08x\n", argv[i], (int)picture.width, (int)picture.height,
               (unsigned)checksum(&picture));
        free(last.rows);
        last = picture;
        lastName = argv[i];
    }
    if (output != NULL && lastName != NULL) {
        Picture back = {0, 0, 0, NULL};
        int32_t res = savePicture(&module, &last, output);
        if (res == RES_OK) res = loadPicture(&module, output, &back);
        if (res != RES_OK) {
            fprintf(stderr, "consumer: %s: cannot save %s: %s (%d)\n", output, lastName,
                    resultText(res), (int)res);
            status = 1;
        } else if (back.width != last.width || back.height != last.height ||
                   memcmp(back.rows, last.rows, last.rowLength * (size_t)last.height) != 0) {
            fprintf(stderr, "consumer: %s: loads back other pixels than %s\n", output, lastName);
            status = 1;
        } else {
            printf("%s: saved from %s and loaded back: %d x %d, rows %08x, the same\n", output,
                   lastName, (int)back.width, (int)back.height, (unsigned)checksum(&back));
        }
        free(back.rows);
    } else if (output != NULL) {
        fprintf(stderr, "consumer: %s: nothing loaded to save\n", output);
        status = 1;
    }
    free(last.rows);
    closeModule(&module);
    return status;
}

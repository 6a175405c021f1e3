/* The least a host process does: start, load the module, end. It supplies the
 * six kernel operations the module binds at load, as stubs, and calls none of
 * them. One icon converted per process is measured against this. */
#include <dlfcn.h>
#include <stdint.h>

int32_t krnOpen(const char* name, int32_t flags, int32_t mode) { (void)name; (void)flags; (void)mode; return -1; }
int32_t krnClose(int32_t handle) { (void)handle; return -1; }
int32_t krnRead(int32_t handle, void* buffer, int32_t count) { (void)handle; (void)buffer; (void)count; return -1; }
int32_t krnSeek(int32_t handle, int32_t offset, int32_t origin) { (void)handle; (void)offset; (void)origin; return -1; }
int32_t krnWrite(int32_t handle, const void* bytes, int32_t count) { (void)handle; (void)bytes; (void)count; return -1; }
uint32_t krnMakeColourTable(const void* entries, int32_t count) { (void)entries; (void)count; return 0; }

int main(int argc, char** argv) {
    return argc > 1 && dlopen(argv[1], RTLD_NOW) != 0 ? 0 : 1;
}

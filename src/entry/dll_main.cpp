// The library notification entry: the module keeps no state, so there is
// nothing to set up or tear down for any reason.
#if defined(_WIN32)
#include <stdint.h>

extern "C" int32_t __stdcall DllMain(void* instance, uint32_t reason, void* reserved) {
    (void)instance;
    (void)reason;
    (void)reserved;
    return 1;
}
#endif

# The hardening Debian builds its packages with: stack protection, checked
# string and memory calls, and a relocation table made read-only once the
# program is linked at start (RELRO with BIND_NOW). None of it depends on the
# build's folder or time, so the bytes stay reproducible. Off for the
# sanitizer and fuzz builds, which check more themselves, and on Windows.
if(NOT WIN32)
  # Files past 2 GiB: 64-bit offsets in every call the host side makes.
  add_compile_definitions(_FILE_OFFSET_BITS=64)
endif()
option(XBM_HARDEN "Build with Debian's hardening flags" ON)
if(XBM_HARDEN AND NOT WIN32 AND NOT XBM_SANITIZE AND NOT XBM_FUZZ)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection
    $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# Release archives (CPack): the release itself and, apart, the debug information
# of its binaries; on Linux also a Debian package. Made by ./dev dist.
set(CPACK_PACKAGE_NAME xbmfilter)
set(CPACK_PACKAGE_VENDOR "xbmfilter developers")
set(CPACK_PACKAGE_CONTACT "xbmfilter developers <maintainers@xbmfilter.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "XBM (X BitMap) image filter module for host imaging libraries")
set(CPACK_PACKAGE_VERSION ${XBM_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(XBM_PACKAGE_SYSTEM win32)
  set(CPACK_GENERATOR ZIP)
else()
  set(XBM_PACKAGE_SYSTEM linux-i386)
  set(CPACK_GENERATOR "TGZ;DEB")
endif()
set(CPACK_SYSTEM_NAME ${XBM_PACKAGE_SYSTEM})
set(CPACK_PACKAGE_FILE_NAME xbmfilter-${XBM_VERSION}-${XBM_PACKAGE_SYSTEM})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/dist)

# Archives: one for the release, one for the debug information.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_ARCHIVE_RELEASE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-debug)
# Each archive unpacks into one folder.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)

# Debian package of the Linux build: everything but the debug information, under /usr.
set(CPACK_DEBIAN_PACKAGE_NAME xbmfilter)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libspng0")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The 32-bit xbmfilter module (libxbmfilter.so), its header, a CMake package and a pkg-config file, with the example host xbmhost and its stand-in host kernel.")

# Every file in a package gets the commit's time, fixed owners and modes.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/release/normalise_staging.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/release/cpack_per_generator.cmake)

include(CPack)
cpack_add_component_group(release)
cpack_add_component_group(debug)
cpack_add_component(module DISPLAY_NAME "Module" GROUP release)
cpack_add_component(devel DISPLAY_NAME "Header, CMake package, pkg-config file" GROUP release)
cpack_add_component(docs DISPLAY_NAME "Documentation" GROUP release)
cpack_add_component(example DISPLAY_NAME "Example host and stand-in kernel" GROUP release)
cpack_add_component(debug DISPLAY_NAME "Debug information" GROUP debug)

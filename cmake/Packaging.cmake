# Release packages (CPack), made by ./dev dist: an archive of the release and,
# apart, the debug information of its binaries (ZIP on Windows, tar.gz on
# Linux), and on Linux three Debian packages, split as Debian splits a plug-in
# with its development kit:
#   xbmfilter      the module, in its private multiarch folder
#   xbmfilter-dev  headers, CMake package, pkg-config file, host guide, example
#   xbmhost        the converter, with the stand-in kernel inside
set(CPACK_PACKAGE_NAME xbmfilter)
set(CPACK_PACKAGE_VENDOR "xbmfilter developers")
set(CPACK_PACKAGE_CONTACT ${XBM_MAINTAINER})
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
set(CPACK_COMPONENTS_ALL module devel docs licence example debug)
set(CPACK_ARCHIVE_RELEASE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_ARCHIVE_DEBUG_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-debug)
# Each archive unpacks into one folder.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)

# The Debian packages (cpack_per_generator.cmake regroups the components).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_SOURCE xbmfilter)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the binaries themselves (dpkg-shlibdeps), plus the ones below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEB_MODULE_PACKAGE_NAME xbmfilter)
set(CPACK_DEBIAN_DEB_MODULE_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_DEB_MODULE_DESCRIPTION "XBM (X BitMap) image filter module for imaging hosts
A 32-bit plug-in that teaches a host imaging library the XBM image format:
it answers whether a file is an XBM image and how large, decodes one row by
row into the host, and writes a 1-bit image as XBM text. Hosts load it at run
time from /usr/lib/i386-linux-gnu/xbmfilter/ and lend it the six kernel
operations it reaches files through.")
set(CPACK_DEBIAN_DEB_DEVEL_PACKAGE_NAME xbmfilter-dev)
set(CPACK_DEBIAN_DEB_DEVEL_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEB_DEVEL_PACKAGE_DEPENDS "xbmfilter (= ${XBM_VERSION})")
set(CPACK_DEBIAN_DEB_DEVEL_DESCRIPTION "XBM (X BitMap) image filter module - development files
What a host imaging library needs to load the xbmfilter module: the C headers
with its records, result codes and the kernel operations it calls, a CMake
package and a pkg-config file that give the module's path, the guide for host
authors and a small example host.")
set(CPACK_DEBIAN_DEB_EXAMPLE_PACKAGE_NAME xbmhost)
set(CPACK_DEBIAN_DEB_EXAMPLE_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_DEB_EXAMPLE_PACKAGE_DEPENDS "xbmfilter (= ${XBM_VERSION})")
set(CPACK_DEBIAN_DEB_EXAMPLE_DESCRIPTION "converter between XBM (X BitMap) images and PNG or netpbm pictures
xbmhost converts through the xbmfilter module: XBM files into PNG or PBM, and
PNG, PBM, PGM, PPM or PAM pictures into XBM, turned, mirrored, resized and
dithered on the way, one file or a batch at a time. It shows XBM files in the
terminal and reports their sizes. An output appears under its name only when
complete.")

# Every file in a package gets the commit's time, fixed owners and modes.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/release/normalise_staging.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/release/cpack_per_generator.cmake)

include(CPack)
cpack_add_component_group(release)
cpack_add_component_group(debug)
cpack_add_component(module DISPLAY_NAME "Module" GROUP release)
cpack_add_component(devel DISPLAY_NAME "Headers, CMake package, pkg-config file, host guide" GROUP release)
cpack_add_component(docs DISPLAY_NAME "Documentation" GROUP release)
cpack_add_component(licence DISPLAY_NAME "Licence" GROUP release)
cpack_add_component(example DISPLAY_NAME "xbmhost and the stand-in kernel" GROUP release)
cpack_add_component(debug DISPLAY_NAME "Debug information" GROUP debug)
if(NOT WIN32)
  cpack_add_component(debmodule GROUP deb_module)
  cpack_add_component(debdevel GROUP deb_devel)
  cpack_add_component(debexample GROUP deb_example)
endif()

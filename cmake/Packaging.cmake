# Release archives (CPack), made by ./dev dist: an archive of the release and,
# apart, the debug information of its binaries (ZIP on Windows, tar.gz on
# Linux). The Debian packages come from debian/, through dpkg-buildpackage.
set(CPACK_PACKAGE_NAME xbmfilter)
set(CPACK_PACKAGE_VENDOR "xbmfilter developers")
set(CPACK_PACKAGE_CONTACT ${XBM_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "XBM image format plug-in for 32-bit imaging hosts, with its host kit and converter")
set(CPACK_PACKAGE_VERSION ${XBM_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(XBM_PACKAGE_SYSTEM win32)
  set(CPACK_GENERATOR ZIP)
else()
  set(XBM_PACKAGE_SYSTEM linux-i386)
  set(CPACK_GENERATOR TGZ)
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

# Every file in a package gets the commit's time, fixed owners and modes.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/release/normalise_staging.cmake)
# ... and owner and group 0 whoever packs them.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/release/normalise_packages.cmake)

include(CPack)
cpack_add_component_group(release)
cpack_add_component_group(debug)
cpack_add_component(module DISPLAY_NAME "Module" GROUP release)
cpack_add_component(devel DISPLAY_NAME "Headers, CMake package, pkg-config file, host guide" GROUP release)
cpack_add_component(docs DISPLAY_NAME "Documentation" GROUP release)
cpack_add_component(licence DISPLAY_NAME "Licence" GROUP release)
cpack_add_component(example DISPLAY_NAME "xbmhost and the stand-in kernel" GROUP release)
cpack_add_component(debug DISPLAY_NAME "Debug information" GROUP debug)

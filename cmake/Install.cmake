# cmake --install: the module, its header, a CMake package and a pkg-config file,
# the docs, and the example host with the stand-in kernel as a component of its own.
# Installed binaries are stripped copies made in the build; their debug
# information goes beside them in the "debug" component.
include(CMakePackageConfigHelpers)

if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "objcopy is needed to ship stripped binaries")
endif()

# xbm_ship(TARGET FILE-NAME DESTINATION COMPONENT STRIP-MODE)
function(xbm_ship target file destination component mode)
  set(stripped ${CMAKE_BINARY_DIR}/ship/${file})
  set(debug ${CMAKE_BINARY_DIR}/ship/${file}.debug)
  add_custom_command(OUTPUT ${stripped} ${debug}
    COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${CMAKE_OBJCOPY} -DINPUT=$<TARGET_FILE:${target}>
            -DSTRIPPED=${stripped} -DDEBUG_FILE=${debug} -DMODE=${mode}
            -P ${CMAKE_SOURCE_DIR}/cmake/split_debug.cmake
    DEPENDS ${target} ${CMAKE_SOURCE_DIR}/cmake/split_debug.cmake
    COMMENT "Stripping ${file}, debug information to ${file}.debug"
    VERBATIM)
  add_custom_target(ship_${target} ALL DEPENDS ${stripped} ${debug})
  install(PROGRAMS ${stripped} DESTINATION ${destination} COMPONENT ${component})
  install(FILES ${debug} DESTINATION ${destination} COMPONENT debug)
endfunction()

if(WIN32)
  set(XBM_STRIP_LIBRARY --strip-all)
  set(XBM_KERNEL_FILE VELKOR32.dll)
  set(XBM_HOST_FILE xbmhost.exe)
else()
  set(XBM_STRIP_LIBRARY --strip-unneeded)
  set(XBM_HOST_FILE xbmhost)
endif()
xbm_ship(xbmfilter ${XBM_MODULE_FILE} ${XBM_INSTALL_MODULEDIR} module ${XBM_STRIP_LIBRARY})
if(WIN32)
  # On Linux the example host carries the stand-in kernel inside.
  xbm_ship(velkor32 ${XBM_KERNEL_FILE} ${XBM_INSTALL_EXAMPLEDIR} example ${XBM_STRIP_LIBRARY})
endif()
xbm_ship(xbmhost ${XBM_HOST_FILE} ${XBM_INSTALL_EXAMPLEDIR} example --strip-all)
if(NOT WIN32)
  # xbmhost on the PATH of a /usr install; a relative link keeps the tree movable.
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../${XBM_INSTALL_EXAMPLEDIR}/xbmhost
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/xbmhost\" SYMBOLIC)"
    COMPONENT example)
endif()

install(FILES include/xbmfilter.h include/xbmfilter_kernel.h ${XBM_GENERATED_INCLUDE}/xbmfilter_version.h
  DESTINATION ${XBM_INSTALL_INCLUDEDIR} COMPONENT devel)

configure_package_config_file(cmake/xbmfilterConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/xbmfilterConfig.cmake
  INSTALL_DESTINATION ${XBM_INSTALL_CMAKEDIR}
  PATH_VARS XBM_INSTALL_INCLUDEDIR XBM_INSTALL_MODULEDIR)
# A 32-bit module: a 64-bit project must not pick it up.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/xbmfilterConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/xbmfilterConfig.cmake
              ${CMAKE_BINARY_DIR}/package/xbmfilterConfigVersion.cmake
  DESTINATION ${XBM_INSTALL_CMAKEDIR} COMPONENT devel)
if(NOT WIN32)
  configure_file(cmake/xbmfilter.pc.in ${CMAKE_BINARY_DIR}/package/xbmfilter.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/xbmfilter.pc
    DESTINATION ${XBM_INSTALL_PKGCONFIGDIR} COMPONENT devel)
endif()

install(FILES README.md LICENSE CHANGELOG.md docs/host-guide.md
  DESTINATION ${XBM_INSTALL_DOCDIR} COMPONENT docs)

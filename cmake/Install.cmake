# cmake --install: the module; the headers, a CMake package, a pkg-config file,
# the host guide and the example host's sources (devel); the docs; and xbmhost
# with the stand-in kernel, its manual page and shell completion (example).
# Installed binaries are stripped copies made in the build; their debug
# information goes beside them in the "debug" component, installed only when
# asked for by name (--component debug). With XBM_SPLIT_DEBUG off, as the
# Debian packages build, the binaries are installed as built, for dh_strip to
# strip into -dbgsym packages, or to leave whole under nostrip.
include(CMakePackageConfigHelpers)
option(XBM_SPLIT_DEBUG "Install stripped binaries, their debug information apart" ON)

if(XBM_SPLIT_DEBUG AND NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "objcopy is needed to ship stripped binaries")
endif()

# xbm_ship(TARGET FILE-NAME DESTINATION COMPONENT STRIP-MODE FILES|PROGRAMS)
function(xbm_ship target file destination component mode kind)
  if(NOT XBM_SPLIT_DEBUG)
    install(${kind} $<TARGET_FILE:${target}> DESTINATION ${destination} COMPONENT ${component})
    return()
  endif()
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
  install(${kind} ${stripped} DESTINATION ${destination} COMPONENT ${component})
  install(FILES ${debug} DESTINATION ${destination} COMPONENT debug EXCLUDE_FROM_ALL)
endfunction()

# xbm_gzip(SOURCE OUTPUT): a compressed copy made in the build, with no name or
# time inside (gzip -n), for the manual page and the Debian changelog.
find_program(XBM_GZIP gzip REQUIRED)
function(xbm_gzip source output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${XBM_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  get_filename_component(name ${output} NAME)
  add_custom_target(gzip_${name} ALL DEPENDS ${output})
endfunction()

if(WIN32)
  xbm_ship(xbmfilter xbmfilter.dll ${XBM_INSTALL_MODULEDIR} module --strip-all PROGRAMS)
  # The stand-in kernel beside the example host, which imports it.
  xbm_ship(velkor32 VELKOR32.dll ${XBM_INSTALL_EXAMPLEDIR} example --strip-all PROGRAMS)
  xbm_ship(xbmhost xbmhost.exe ${XBM_INSTALL_EXAMPLEDIR} example --strip-all PROGRAMS)
else()
  # A plug-in is read, not run: no execute bits.
  xbm_ship(xbmfilter libxbmfilter.so ${XBM_INSTALL_MODULEDIR} module --strip-unneeded FILES)
  # The stand-in kernel is inside xbmhost.
  xbm_ship(xbmhost xbmhost ${XBM_INSTALL_EXAMPLEDIR} example --strip-all PROGRAMS)
  xbm_gzip(${CMAKE_SOURCE_DIR}/docs/xbmhost.1 ${CMAKE_BINARY_DIR}/ship/xbmhost.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/ship/xbmhost.1.gz DESTINATION ${XBM_INSTALL_MANDIR}/man1
    COMPONENT example)
  install(FILES xbmhost/cli/xbmhost.bash-completion DESTINATION ${XBM_INSTALL_COMPLETIONDIR}
    RENAME xbmhost COMPONENT example)
endif()

install(FILES include/xbmfilter.h include/xbmfilter_kernel.h ${XBM_GENERATED_INCLUDE}/xbmfilter_version.h
  DESTINATION ${XBM_INSTALL_INCLUDEDIR} COMPONENT devel)

configure_package_config_file(cmake/xbmfilterConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/xbmfilterConfig.cmake
  INSTALL_DESTINATION ${XBM_INSTALL_CMAKEDIR}
  PATH_VARS XBM_INSTALL_INCLUDEDIR XBM_INSTALL_MODULEDIR)
# Any project may read the package, so that a 64-bit one is told why it cannot
# use it (the package itself refuses it) rather than that nothing was found.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/xbmfilterConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/package/xbmfilterConfig.cmake
              ${CMAKE_BINARY_DIR}/package/xbmfilterConfigVersion.cmake
  DESTINATION ${XBM_INSTALL_CMAKEDIR} COMPONENT devel)
if(NOT WIN32)
  # A 64-bit project looks in lib/x86_64-linux-gnu, lib* and share, never in
  # the i386 folder: share/cmake holds a package that hands a 32-bit project
  # on to the real one and tells a 64-bit one what it needs.
  file(RELATIVE_PATH XBM_CMAKEDIR_FROM_SHARE /prefix/${XBM_INSTALL_SHARED_CMAKEDIR}
    /prefix/${XBM_INSTALL_CMAKEDIR})
  configure_file(cmake/xbmfilterForward.cmake.in ${CMAKE_BINARY_DIR}/package/shared/xbmfilterConfig.cmake
    @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/shared/xbmfilterConfig.cmake
                ${CMAKE_BINARY_DIR}/package/xbmfilterConfigVersion.cmake
    DESTINATION ${XBM_INSTALL_SHARED_CMAKEDIR} COMPONENT devel)

  # The pkg-config file. pkg-config joins its paths as text, never tidying
  # them, and hosts build them in. An install for a fixed prefix (DESTDIR set,
  # as packaging does) names that prefix; any other install is a tree that may
  # be moved, and names its folders from the file's own (${pcfiledir}/../../..).
  string(REGEX REPLACE "/$" "" XBM_PC_UP "${XBM_PREFIX_FROM_PKGCONFIG}")
  set(XBM_PC_PREFIX "\${pcfiledir}/${XBM_PC_UP}")
  configure_file(cmake/xbmfilter.pc.in ${CMAKE_BINARY_DIR}/package/relocatable/xbmfilter.pc @ONLY)
  set(XBM_PC_PREFIX "@XBM_PC_PREFIX@") # filled in at install time
  configure_file(cmake/xbmfilter.pc.in ${CMAKE_BINARY_DIR}/package/xbmfilter.pc.in @ONLY)
  set(XBM_PC_FOLDER ${CMAKE_BINARY_DIR}/package)
  string(CONFIGURE [[
    if("$ENV{DESTDIR}" STREQUAL "")
      set(xbm_pc "@XBM_PC_FOLDER@/relocatable/xbmfilter.pc")
    else()
      cmake_path(NORMAL_PATH CMAKE_INSTALL_PREFIX OUTPUT_VARIABLE XBM_PC_PREFIX)
      string(REGEX REPLACE "/$" "" XBM_PC_PREFIX "${XBM_PC_PREFIX}")
      # One file per prefix, so that installs side by side do not share one.
      string(MD5 xbm_key "${XBM_PC_PREFIX}")
      set(xbm_pc "@XBM_PC_FOLDER@/prefixed/${xbm_key}/xbmfilter.pc")
      configure_file("@XBM_PC_FOLDER@/xbmfilter.pc.in" "${xbm_pc}" @ONLY)
    endif()
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/@XBM_INSTALL_PKGCONFIGDIR@" TYPE FILE
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${xbm_pc}")
  ]] XBM_PC_INSTALL @ONLY)
  install(CODE "${XBM_PC_INSTALL}" COMPONENT devel)
endif()
install(FILES docs/host-guide.md DESTINATION ${XBM_INSTALL_DOCDIR} COMPONENT devel)
# Each system's own example host, with a sample to run it on.
if(WIN32)
  install(FILES examples/consumer.c examples/kernel_windows.c examples/VELKOR32.def samples/icon.xbm
    DESTINATION ${XBM_INSTALL_DOCDIR}/examples COMPONENT devel)
else()
  install(FILES examples/consumer.c examples/kernel_posix.c examples/CMakeLists.txt samples/icon.xbm
    DESTINATION ${XBM_INSTALL_DOCDIR}/examples COMPONENT devel)
endif()

# The installed tree's README is the user's, not the developers' of this tree.
if(WIN32)
  install(FILES docs/README.windows.md DESTINATION ${XBM_INSTALL_DOCDIR} RENAME README.md
    COMPONENT docs)
else()
  install(FILES docs/README.installed.md DESTINATION ${XBM_INSTALL_DOCDIR} RENAME README.md
    COMPONENT docs)
endif()
install(FILES CHANGELOG.md DESTINATION ${XBM_INSTALL_DOCDIR} COMPONENT docs)
# The Debian packages carry the licence in their copyright file instead.
install(FILES LICENSE DESTINATION ${XBM_INSTALL_DOCDIR} COMPONENT licence)
# The licences of the code of others compiled into the binaries (stb, and
# winpthreads on Windows), from the headers and packages this build used.
if(WIN32)
  set(XBM_NOTICES_SYSTEM win32)
else()
  set(XBM_NOTICES_SYSTEM linux)
endif()
set(XBM_NOTICES ${CMAKE_BINARY_DIR}/ship/THIRD-PARTY-NOTICES.txt)
add_custom_command(OUTPUT ${XBM_NOTICES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/ship
  COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/release/notices.sh ${XBM_NOTICES_SYSTEM} ${XBM_NOTICES}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/release/notices.sh VERBATIM)
add_custom_target(third_party_notices ALL DEPENDS ${XBM_NOTICES})
install(FILES ${XBM_NOTICES} DESTINATION ${XBM_INSTALL_DOCDIR} COMPONENT licence)

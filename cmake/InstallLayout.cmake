# Where an installed tree keeps each part, relative to its prefix. xbmhost finds
# the module from its own folder through these, so the tree can be moved whole.
# The folders are CMake's own (GNUInstallDirs), so a packager sets them as for
# any project (-DCMAKE_INSTALL_LIBDIR=...); the defaults below are the layout
# the packages and archives have always had.
# A folder given on the command line is left to GNUInstallDirs, which keeps it
# relative (setting it here would make it absolute, from the build folder).
if(NOT WIN32 AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  # Debian's multiarch folder for i386, as debhelper gives it too.
  set(CMAKE_INSTALL_LIBDIR lib/i386-linux-gnu CACHE PATH "Libraries (relative to the prefix)")
endif()
include(GNUInstallDirs)
foreach(dir LIBDIR BINDIR INCLUDEDIR DATAROOTDIR MANDIR DOCDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    # The installed tree is moved whole: every folder is found from another.
    message(FATAL_ERROR "CMAKE_INSTALL_${dir} must be relative to the prefix, not ${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(XBM_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
if(WIN32)
  set(XBM_INSTALL_MODULEDIR ${CMAKE_INSTALL_BINDIR})
  set(XBM_INSTALL_EXAMPLEDIR example)
  set(XBM_MODULE_FILE xbmfilter.dll)
else()
  # The module is a plug-in that hosts load by its path, not a library
  # programs link, so it has a private folder and no soname.
  set(XBM_INSTALL_MODULEDIR ${XBM_INSTALL_LIBDIR}/xbmfilter)
  set(XBM_INSTALL_EXAMPLEDIR ${CMAKE_INSTALL_BINDIR})
  set(XBM_MODULE_FILE libxbmfilter.so)
endif()
set(XBM_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
set(XBM_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(XBM_INSTALL_CMAKEDIR ${XBM_INSTALL_LIBDIR}/cmake/xbmfilter)
set(XBM_INSTALL_PKGCONFIGDIR ${XBM_INSTALL_LIBDIR}/pkgconfig)
# Searched by projects of every word size; on Linux it forwards to XBM_INSTALL_CMAKEDIR.
set(XBM_INSTALL_SHARED_CMAKEDIR ${CMAKE_INSTALL_DATAROOTDIR}/cmake/xbmfilter)
set(XBM_INSTALL_MANDIR ${CMAKE_INSTALL_MANDIR})
set(XBM_INSTALL_COMPLETIONDIR ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
# The module's folder as seen from xbmhost's, and the prefix from the pkg-config file's.
file(RELATIVE_PATH XBM_MODULE_FROM_EXAMPLE /prefix/${XBM_INSTALL_EXAMPLEDIR} /prefix/${XBM_INSTALL_MODULEDIR})
file(RELATIVE_PATH XBM_PREFIX_FROM_PKGCONFIG /prefix/${XBM_INSTALL_PKGCONFIGDIR} /prefix)

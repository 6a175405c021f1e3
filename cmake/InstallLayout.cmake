# Where an installed tree keeps each part, relative to its prefix. xbmhost finds
# the module from its own folder through these, so the tree can be moved whole.
if(WIN32)
  set(XBM_INSTALL_LIBDIR lib)
  set(XBM_INSTALL_MODULEDIR bin)
  set(XBM_INSTALL_EXAMPLEDIR example)
  set(XBM_MODULE_FILE xbmfilter.dll)
else()
  # Debian's multiarch folder for i386. The module is a plug-in that hosts load
  # by its path, not a library programs link, so it has a private folder there
  # and no soname.
  set(XBM_INSTALL_LIBDIR lib/i386-linux-gnu)
  set(XBM_INSTALL_MODULEDIR ${XBM_INSTALL_LIBDIR}/xbmfilter)
  set(XBM_INSTALL_EXAMPLEDIR bin)
  set(XBM_MODULE_FILE libxbmfilter.so)
endif()
set(XBM_INSTALL_INCLUDEDIR include)
set(XBM_INSTALL_DOCDIR share/doc/xbmfilter)
set(XBM_INSTALL_CMAKEDIR ${XBM_INSTALL_LIBDIR}/cmake/xbmfilter)
set(XBM_INSTALL_PKGCONFIGDIR ${XBM_INSTALL_LIBDIR}/pkgconfig)
# Searched by projects of every word size; on Linux it forwards to XBM_INSTALL_CMAKEDIR.
set(XBM_INSTALL_SHARED_CMAKEDIR share/cmake/xbmfilter)
set(XBM_INSTALL_MANDIR share/man)
set(XBM_INSTALL_COMPLETIONDIR share/bash-completion/completions)
# The module's folder as seen from xbmhost's, and the prefix from the pkg-config file's.
file(RELATIVE_PATH XBM_MODULE_FROM_EXAMPLE /prefix/${XBM_INSTALL_EXAMPLEDIR} /prefix/${XBM_INSTALL_MODULEDIR})
file(RELATIVE_PATH XBM_PREFIX_FROM_PKGCONFIG /prefix/${XBM_INSTALL_PKGCONFIGDIR} /prefix)

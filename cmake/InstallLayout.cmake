# Where an installed tree keeps each part, relative to its prefix. The example
# host finds the module from its own folder through these, so the tree can be
# moved as a whole.
if(WIN32)
  set(XBM_INSTALL_MODULEDIR bin)
  set(XBM_INSTALL_EXAMPLEDIR example)
  set(XBM_MODULE_FILE xbmfilter.dll)
else()
  set(XBM_INSTALL_MODULEDIR lib)
  set(XBM_INSTALL_EXAMPLEDIR libexec/xbmfilter)
  set(XBM_MODULE_FILE libxbmfilter.so)
endif()
set(XBM_INSTALL_INCLUDEDIR include)
set(XBM_INSTALL_DOCDIR share/doc/xbmfilter)
set(XBM_INSTALL_CMAKEDIR lib/cmake/xbmfilter)
set(XBM_INSTALL_PKGCONFIGDIR lib/pkgconfig)
# The module's folder as seen from the example host's folder.
file(RELATIVE_PATH XBM_MODULE_FROM_EXAMPLE /prefix/${XBM_INSTALL_EXAMPLEDIR} /prefix/${XBM_INSTALL_MODULEDIR})

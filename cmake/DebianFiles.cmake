# What only the Debian packages carry: the copyright file, the Debian changelog
# (a release's entries, and for any other commit a snapshot entry on top), and
# for xbmfilter-dev and xbmhost a link to xbmfilter's documentation folder,
# which both depend on at the same version. Built here, installed only by CPack.
set(XBM_DEBIAN_DIR ${CMAKE_SOURCE_DIR}/packaging/debian)
set(changelog ${CMAKE_BINARY_DIR}/debian/changelog)
file(READ ${XBM_DEBIAN_DIR}/changelog released)
if(released MATCHES "^xbmfilter \\(${XBM_VERSION}\\) ")
  file(WRITE ${changelog} "${released}")
else()
  if(XBM_SOURCE_EPOCH STREQUAL "")
    set(when "Thu, 01 Jan 1970 00:00:00 +0000")
  else()
    execute_process(COMMAND date -u -R -d @${XBM_SOURCE_EPOCH}
      OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(WRITE ${changelog} "xbmfilter (${XBM_VERSION}) UNRELEASED; urgency=medium

  * A build of a commit after the last release; CHANGELOG.md says what it
    holds under Unreleased.

 -- ${XBM_MAINTAINER}  ${when}

${released}")
endif()
xbm_gzip(${changelog} ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${XBM_DEBIAN_DIR}/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${XBM_INSTALL_DOCDIR} COMPONENT debmodule EXCLUDE_FROM_ALL)
# xbm_debian_doc_link(PACKAGE COMPONENT): /usr/share/doc/PACKAGE -> xbmfilter.
function(xbm_debian_doc_link package component)
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/doc\")
    file(CREATE_LINK xbmfilter \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/doc/${package}\" SYMBOLIC)"
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()
xbm_debian_doc_link(xbmfilter-dev debdevel)
xbm_debian_doc_link(xbmhost debexample)

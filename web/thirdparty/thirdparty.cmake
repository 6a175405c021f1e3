# The picture libraries of the native converter, compiled from Debian's own
# source packages (unpacked under XBM_WEB_SOURCES by fetch-sources.sh) with
# the settings Debian builds them with where they change what is decoded or
# written, so that the wasm build gives the native converter's bytes.
#
# Defines the static libraries web_zlib, web_spng, web_jpeg and web_gif and
# the header-only web_stb; linking one makes the native build's #include
# lines work (<spng.h>, <jpeglib.h>, <gif_lib.h>, <stb_image.h>, ...).
# XBM_WEB_SOURCES_VERSIONS names the manifest of what was fetched.

set(XBM_WEB_SOURCES "${CMAKE_BINARY_DIR}/thirdparty-sources" CACHE PATH
  "Where fetch-sources.sh unpacks the Debian source packages of the picture libraries")
option(XBM_WEB_FETCH "Run fetch-sources.sh at configure time (it does nothing when the sources are there)" ON)
# A security update's binary package may reach a mirror whose source pool
# lacks it; the same upstream version's other revision then stands in, said
# at configure time and by the version test, and the pictures test still
# holds its decoded bytes to the installed library's.
option(XBM_WEB_ALLOW_OTHER_REVISION "Where the archives no longer hold the installed version's \
sources, take another Debian revision of the same upstream version (reported)" ON)
set(XBM_WEB_THIRDPARTY_DIR "${CMAKE_CURRENT_LIST_DIR}")

# Debian's emscripten runs its JavaScript optimiser, at the link step, under
# the system's node, which finds acorn only where Debian puts node modules.
# xbm_web_emcc_link(TARGET): link TARGET with that folder as NODE_PATH.
find_path(XBM_EMSCRIPTEN_NODE_PATH acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
function(xbm_web_emcc_link target)
  if(XBM_EMSCRIPTEN_NODE_PATH)
    set(launcher ${CMAKE_COMMAND} -E env NODE_PATH=${XBM_EMSCRIPTEN_NODE_PATH})
    set_target_properties(${target} PROPERTIES C_LINKER_LAUNCHER "${launcher}"
      CXX_LINKER_LAUNCHER "${launcher}")
  endif()
endfunction()
set(XBM_WEB_SOURCES_VERSIONS "${XBM_WEB_SOURCES}/sources.txt")

if(XBM_WEB_FETCH)
  if(XBM_WEB_ALLOW_OTHER_REVISION)
    set(allow XBM_WEB_ALLOW_OTHER_REVISION=1)
  else()
    set(allow XBM_WEB_ALLOW_OTHER_REVISION=0)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${allow}
    sh "${XBM_WEB_THIRDPARTY_DIR}/fetch-sources.sh" "${XBM_WEB_SOURCES}"
    RESULT_VARIABLE xbm_web_fetch_result)
  if(NOT xbm_web_fetch_result EQUAL 0)
    message(FATAL_ERROR "The picture libraries' sources could not be fetched into "
      "${XBM_WEB_SOURCES} (fetch-sources.sh said why, above).")
  endif()
endif()
if(NOT EXISTS "${XBM_WEB_SOURCES_VERSIONS}")
  message(FATAL_ERROR "${XBM_WEB_SOURCES} holds no fetched sources: run "
    "web/thirdparty/fetch-sources.sh ${XBM_WEB_SOURCES}, or configure with XBM_WEB_FETCH=ON.")
endif()
# Sources fetched anew (another version installed) configure the build anew.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${XBM_WEB_SOURCES_VERSIONS}")

# In a function of its own, so that the names the libraries' templates use
# (VERSION, BUILD, INLINE, ...) stay out of the including file's scope.
function(xbm_web_define_libraries)
  # The folder of each source package, from the manifest's lines
  # NAME INSTALLED-VERSION FETCHED-VERSION FOLDER.
  file(STRINGS "${XBM_WEB_SOURCES_VERSIONS}" xbm_web_manifest)
  foreach(line IN LISTS xbm_web_manifest)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 name)
    list(GET fields 1 installed)
    list(GET fields 2 fetched)
    list(GET fields 3 folder)
    string(REPLACE "-" "_" key "${name}")
    set(XBM_WEB_SRC_${key} "${XBM_WEB_SOURCES}/${folder}")
    if(NOT installed STREQUAL fetched)
      message(WARNING "${name}: the sources are Debian's ${fetched}, the installed binary package "
        "is ${installed}; the wasm build may differ from the native one where they differ.")
    endif()
  endforeach()
  foreach(key zlib libspng libjpeg_turbo giflib)
    if(NOT IS_DIRECTORY "${XBM_WEB_SRC_${key}}")
      message(FATAL_ERROR "${XBM_WEB_SOURCES_VERSIONS} names no unpacked ${key}: run fetch-sources.sh again.")
    endif()
  endforeach()

  set(XBM_WEB_GENERATED "${CMAKE_BINARY_DIR}/thirdparty-generated")

  # Third-party code keeps its own warnings to itself.
  function(xbm_web_quiet target)
    target_compile_options(${target} PRIVATE -w)
    set_target_properties(${target} PROPERTIES C_EXTENSIONS ON)
  endfunction()

  # zlib, as Debian's rules build it for i386: reentrant, unaligned loads in
  # the match finder, and the two settings its configure script writes into
  # zconf.h given as definitions, so that the source's own zconf.h serves.
  set(src "${XBM_WEB_SRC_zlib}")
  add_library(web_zlib STATIC
    ${src}/adler32.c ${src}/compress.c ${src}/crc32.c ${src}/deflate.c ${src}/gzclose.c
    ${src}/gzlib.c ${src}/gzread.c ${src}/gzwrite.c ${src}/inflate.c ${src}/infback.c
    ${src}/inftrees.c ${src}/inffast.c ${src}/trees.c ${src}/uncompr.c ${src}/zutil.c)
  target_include_directories(web_zlib SYSTEM PUBLIC ${src})
  target_compile_definitions(web_zlib PUBLIC HAVE_UNISTD_H HAVE_STDARG_H
    PRIVATE _REENTRANT UNALIGNED_OK)
  xbm_web_quiet(web_zlib)

  # libspng, as Debian's meson build makes it: no architecture-specific paths
  # (enable_opt=false), zlib rather than miniz.
  set(src "${XBM_WEB_SRC_libspng}")
  add_library(web_spng STATIC ${src}/spng/spng.c)
  target_include_directories(web_spng SYSTEM PUBLIC ${src}/spng)
  target_compile_definitions(web_spng PUBLIC SPNG_STATIC PRIVATE SPNG_DISABLE_OPT)
  target_link_libraries(web_spng PUBLIC web_zlib)
  set_target_properties(web_spng PROPERTIES C_STANDARD 99)
  xbm_web_quiet(web_spng)

  # libjpeg-turbo with the libjpeg 6.2 interface and arithmetic coding, as
  # Debian's libjpeg62-turbo, but without SIMD, which wasm lacks: the test
  # holds its decoded pixels to the native library's.
  set(src "${XBM_WEB_SRC_libjpeg_turbo}")
  file(STRINGS "${src}/CMakeLists.txt" jpeg_version_line REGEX "^set\\(VERSION [0-9.]+\\)")
  file(STRINGS "${src}/CMakeLists.txt" jpeg_year_line REGEX "^set\\(COPYRIGHT_YEAR ")
  string(REGEX REPLACE "^set\\(VERSION ([0-9.]+)\\)$" "\\1" VERSION "${jpeg_version_line}")
  string(REGEX REPLACE "^set\\(COPYRIGHT_YEAR \"(.*)\"\\)$" "\\1" COPYRIGHT_YEAR "${jpeg_year_line}")
  if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "${src}/CMakeLists.txt: no version found")
  endif()
  math(EXPR LIBJPEG_TURBO_VERSION_NUMBER
    "${CMAKE_MATCH_1} * 1000000 + ${CMAKE_MATCH_2} * 1000 + ${CMAKE_MATCH_3}")
  set(JPEG_LIB_VERSION 62)
  set(BITS_IN_JSAMPLE 8)
  set(C_ARITH_CODING_SUPPORTED 1)
  set(D_ARITH_CODING_SUPPORTED 1)
  set(MEM_SRCDST_SUPPORTED 1)
  set(WITH_SIMD 0)
  set(RIGHT_SHIFT_IS_UNSIGNED 0)
  set(BUILD "${VERSION}-debian")
  set(INLINE "__inline__ __attribute__((always_inline))")
  set(THREAD_LOCAL "__thread")
  set(CMAKE_PROJECT_NAME_SAVED "${CMAKE_PROJECT_NAME}")
  set(CMAKE_PROJECT_NAME libjpeg-turbo)
  set(SIZE_T ${CMAKE_SIZEOF_VOID_P})
  set(HAVE_BUILTIN_CTZL 1)
  set(HAVE_INTRIN_H 0)
  set(jpeg_generated "${XBM_WEB_GENERATED}/jpeg")
  configure_file(${src}/jconfig.h.in ${jpeg_generated}/jconfig.h)
  configure_file(${src}/jconfigint.h.in ${jpeg_generated}/jconfigint.h)
  configure_file(${src}/jversion.h.in ${jpeg_generated}/jversion.h)
  set(CMAKE_PROJECT_NAME "${CMAKE_PROJECT_NAME_SAVED}")
  set(jpeg_sources jcapimin jcapistd jccoefct jccolor jcdctmgr jchuff jcicc jcinit jcmainct
    jcmarker jcmaster jcomapi jcparam jcphuff jcprepct jcsample jctrans jdapimin jdapistd jdatadst
    jdatasrc jdcoefct jdcolor jddctmgr jdhuff jdicc jdinput jdmainct jdmarker jdmaster jdmerge
    jdphuff jdpostct jdsample jdtrans jerror jfdctflt jfdctfst jfdctint jidctflt jidctfst jidctint
    jidctred jquant1 jquant2 jutils jmemmgr jmemnobs jaricom jcarith jdarith jsimd_none)
  list(TRANSFORM jpeg_sources PREPEND "${src}/")
  list(TRANSFORM jpeg_sources APPEND ".c")
  add_library(web_jpeg STATIC ${jpeg_sources})
  target_include_directories(web_jpeg SYSTEM PUBLIC ${jpeg_generated} ${src})
  xbm_web_quiet(web_jpeg)

  # giflib's library part, as its Makefile builds it (gnu99).
  set(src "${XBM_WEB_SRC_giflib}")
  add_library(web_gif STATIC ${src}/dgif_lib.c ${src}/egif_lib.c ${src}/gifalloc.c
    ${src}/gif_err.c ${src}/gif_font.c ${src}/gif_hash.c ${src}/openbsd-reallocarray.c
    ${src}/quantize.c)
  target_include_directories(web_gif SYSTEM PUBLIC ${src})
  set_target_properties(web_gif PROPERTIES C_STANDARD 99)
  xbm_web_quiet(web_gif)

  # stb: Debian's libstb-dev headers, the very files the native build includes.
  find_path(XBM_WEB_STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  add_library(web_stb INTERFACE)
  target_include_directories(web_stb SYSTEM INTERFACE ${XBM_WEB_STB_INCLUDE_DIR})
endfunction()
xbm_web_define_libraries()

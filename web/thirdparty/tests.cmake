# The picture libraries' tests, for a wasm build that has included
# thirdparty.cmake: the same decodes and writes as Debian's native i386
# libraries, and the fetched sources' versions against the installed packages.
if(NOT TARGET web_spng)
  message(FATAL_ERROR "tests.cmake needs the libraries: include thirdparty.cmake first")
endif()
set(XBM_WEB_THIRDPARTY_TESTS "${CMAKE_CURRENT_LIST_DIR}/tests")
find_program(XBM_WEB_NODE node REQUIRED)

add_executable(web_picture_digests ${XBM_WEB_THIRDPARTY_TESTS}/picture_digests.c)
target_link_libraries(web_picture_digests PRIVATE web_spng web_jpeg web_gif web_stb web_zlib)
target_compile_options(web_picture_digests PRIVATE -Wall -Wextra -Wshadow -Wconversion -Werror
  -Wno-unused-function)
set_target_properties(web_picture_digests PROPERTIES C_STANDARD 11)
xbm_web_emcc_link(web_picture_digests)
# One file that node runs as it is, reading the pictures from the real file system.
target_link_options(web_picture_digests PRIVATE -sSINGLE_FILE=1 -sNODERAWFS=1 -sENVIRONMENT=node
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

add_test(NAME web_thirdparty_pictures
  COMMAND sh ${XBM_WEB_THIRDPARTY_TESTS}/compare_digests.sh
    ${CMAKE_CURRENT_BINARY_DIR}/thirdparty-pictures ${XBM_WEB_NODE}
    $<TARGET_FILE:web_picture_digests> ${XBM_WEB_SOURCES})
add_test(NAME web_thirdparty_versions
  COMMAND sh ${XBM_WEB_THIRDPARTY_TESTS}/check_versions.sh ${XBM_WEB_SOURCES})
add_test(NAME web_thirdparty_deb_src_list
  COMMAND sh ${XBM_WEB_THIRDPARTY_TESTS}/check_deb_src_list.sh ${CMAKE_CURRENT_BINARY_DIR}/thirdparty-deb-src-list)

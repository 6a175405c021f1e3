# The same sources give the same bytes in any folder at any time: no source or
# build folder in a binary (debug information included), no link time stamp.
# The build folder's map comes last so that it wins when it lies inside the
# source folder.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
                    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
if(WIN32)
  # The PE header's TimeDateStamp stays zero.
  add_link_options(-Wl,--no-insert-timestamp)
endif()

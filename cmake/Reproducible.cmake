# The same sources give the same bytes in any folder at any time: no source or
# build folder in a binary (debug information included), no link time stamp.
# The build folder's map comes last so that it wins when it lies inside the
# source folder.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
                    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
if(WIN32)
  # Never the link's time in the PE header's TimeDateStamp: the linker writes
  # SOURCE_DATE_EPOCH there when it is set (a release: the commit's time), and
  # zero otherwise.
  add_link_options(-Wl,--no-insert-timestamp)
endif()

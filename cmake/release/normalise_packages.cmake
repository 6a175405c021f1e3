# Runs in CPack after packing: every archive rewritten by
# normalise_archive.py, so that its owners and extra fields are the same for
# every user who packs it.
find_program(XBM_PYTHON python3 REQUIRED)
foreach(package ${CPACK_PACKAGE_FILES})
  execute_process(COMMAND ${XBM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/normalise_archive.py ${package}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Makes the shipped form of a binary: a stripped copy that names its debug
# information, and that information in a file of its own.
# cmake -DOBJCOPY=... -DINPUT=... -DSTRIPPED=... -DDEBUG_FILE=... -DMODE=--strip-all -P split_debug.cmake
foreach(var OBJCOPY INPUT STRIPPED DEBUG_FILE MODE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "split_debug.cmake needs ${var}")
  endif()
endforeach()
get_filename_component(folder "${STRIPPED}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${OBJCOPY}" --only-keep-debug "${INPUT}" "${DEBUG_FILE}"
  COMMAND_ERROR_IS_FATAL ANY)
# The debug link holds the debug file's base name and checksum, nothing of this
# folder. The compilers' names (.comment) stay in the debug file only.
execute_process(COMMAND "${OBJCOPY}" ${MODE} --remove-section=.comment
                        "--add-gnu-debuglink=${DEBUG_FILE}" "${INPUT}" "${STRIPPED}"
  COMMAND_ERROR_IS_FATAL ANY)

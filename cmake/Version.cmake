# The version a build carries, from where its sources came:
#   a commit tagged vX.Y.Z            X.Y.Z (and X.Y.Z must be project()'s version)
#   any other commit                  X.Y.Z+gitYYYYMMDD.HHMMSS.HASH, X.Y.Z being
#                                     project()'s version (the last release), the
#                                     date and time the commit's (UTC), so that
#                                     snapshots sort after their release and in order
#   a git archive export              the same, from the stamp git writes into
#                                     cmake/source-commit.txt (export-subst)
#   neither                           X.Y.Z+unknown, with a warning
# -DXBM_VERSION=... overrides it. Also sets XBM_SOURCE_EPOCH, the commit's time
# (empty when unknown), and XBM_VERSION_ORIGIN, a word on where it came from.
#
# As a script it prints the version of a source tree (BASE_VERSION defaults to
# the one in the tree's CMakeLists.txt), and with EPOCH=ON the commit's time:
#   cmake -DSOURCE_DIR=... [-DBASE_VERSION=1.0.0] [-DEPOCH=ON] -P Version.cmake

function(xbm_version_from_commit base tagged_version epoch hash out)
  if(NOT tagged_version STREQUAL "")
    if(NOT tagged_version STREQUAL base)
      message(FATAL_ERROR "the commit is tagged v${tagged_version} but project() says ${base}: "
        "set the version in CMakeLists.txt to the tag's")
    endif()
    set(${out} ${base} PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND date -u -d @${epoch} +%Y%m%d.%H%M%S
    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(SUBSTRING "${hash}" 0 7 short)
  set(${out} "${base}+git${stamp}.${short}" PARENT_SCOPE)
endfunction()

# xbm_source_version(SOURCE-DIR BASE-VERSION): sets XBM_VERSION, XBM_SOURCE_EPOCH
# and XBM_VERSION_ORIGIN in the caller.
function(xbm_source_version source base)
  set(epoch "")
  find_program(XBM_GIT git)
  set(toplevel "")
  if(XBM_GIT)
    execute_process(COMMAND ${XBM_GIT} -C ${source} rev-parse --show-toplevel
      OUTPUT_VARIABLE toplevel OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      set(toplevel "")
    endif()
  endif()
  file(REAL_PATH "${source}" source_real)
  if(NOT toplevel STREQUAL "" AND EXISTS "${toplevel}")
    file(REAL_PATH "${toplevel}" toplevel)
  endif()
  if(toplevel STREQUAL source_real)
    execute_process(COMMAND ${XBM_GIT} -C ${source} log -1 --format=%H%n%ct
      OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" commit "${commit}")
    list(GET commit 0 hash)
    list(GET commit 1 epoch)
    execute_process(COMMAND ${XBM_GIT} -C ${source} tag --points-at HEAD --list "v[0-9]*"
      OUTPUT_VARIABLE tags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(origin "git")
  else()
    file(READ ${source}/cmake/source-commit.txt stamp)
    string(STRIP "${stamp}" stamp)
    if(stamp MATCHES "^([0-9a-f]+) ([0-9]+) ?(.*)$")
      set(hash ${CMAKE_MATCH_1})
      set(epoch ${CMAKE_MATCH_2})
      set(tags ${CMAKE_MATCH_3})
      set(origin "archive")
    endif()
  endif()
  if(epoch STREQUAL "")
    set(XBM_VERSION "${base}+unknown" PARENT_SCOPE)
    set(XBM_SOURCE_EPOCH "" PARENT_SCOPE)
    set(XBM_VERSION_ORIGIN "unknown" PARENT_SCOPE)
    return()
  endif()
  set(tagged "")
  string(REGEX MATCHALL "v[0-9]+\\.[0-9]+\\.[0-9]+" found "${tags}")
  foreach(tag ${found})
    string(SUBSTRING ${tag} 1 -1 tagged)
  endforeach()
  xbm_version_from_commit(${base} "${tagged}" ${epoch} ${hash} version)
  set(XBM_VERSION ${version} PARENT_SCOPE)
  set(XBM_SOURCE_EPOCH ${epoch} PARENT_SCOPE)
  set(XBM_VERSION_ORIGIN ${origin} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT DEFINED BASE_VERSION)
    file(STRINGS ${SOURCE_DIR}/CMakeLists.txt line REGEX "^project\\(xbmfilter VERSION ")
    string(REGEX REPLACE ".* VERSION ([0-9.]+) .*" "\\1" BASE_VERSION "${line}")
  endif()
  xbm_source_version(${SOURCE_DIR} ${BASE_VERSION})
  if(EPOCH)
    message("${XBM_SOURCE_EPOCH}")
  else()
    message("${XBM_VERSION}")
  endif()
  return()
endif()

if(DEFINED XBM_VERSION AND NOT XBM_VERSION STREQUAL "")
  set(XBM_VERSION_ORIGIN "set")
  set(XBM_SOURCE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  xbm_source_version(${CMAKE_SOURCE_DIR} ${PROJECT_VERSION})
endif()
if(XBM_VERSION_ORIGIN STREQUAL "unknown")
  message(WARNING "no git history and no archive stamp: this build calls itself ${XBM_VERSION}; "
    "set -DXBM_VERSION=... to say which release it is")
else()
  message(STATUS "xbmfilter ${XBM_VERSION} (from ${XBM_VERSION_ORIGIN})")
endif()
# A commit or a new tag makes the version stale: configure again then.
function(xbm_reconfigure_on_git_path name)
  execute_process(COMMAND ${XBM_GIT} -C ${CMAKE_SOURCE_DIR} rev-parse --git-path ${name}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(path "${path}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  if(EXISTS "${path}")
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  endif()
endfunction()
if(XBM_VERSION_ORIGIN STREQUAL "git")
  xbm_reconfigure_on_git_path(HEAD)
  xbm_reconfigure_on_git_path(packed-refs)
  execute_process(COMMAND ${XBM_GIT} -C ${CMAKE_SOURCE_DIR} symbolic-ref -q HEAD
    OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT branch STREQUAL "")
    xbm_reconfigure_on_git_path(${branch})
  endif()
endif()

# The version a build carries, from the tree itself, so that a clone without
# tags and a source archive without git say the same:
#   CHANGELOG.md opens with "## X.Y.Z (YYYY-MM-DD)"   the release X.Y.Z, X.Y.Z being
#                                                      project()'s version
#   CHANGELOG.md opens with "## Unreleased"           X.Y.Z+gitYYYYMMDD.HHMMSS.HASH, X.Y.Z
#                                                      being project()'s version (the last
#                                                      release), then the commit's UTC time
#                                                      and hash, so that snapshots sort
#                                                      after their release, before the
#                                                      next and in order
# The commit comes from git, or in a source archive from the stamp git archive
# writes into cmake/source-commit.txt (export-subst); a snapshot with neither is
# X.Y.Z+git0.unknown, with a warning, which sorts after X.Y.Z and before
# every dated snapshot of it. A release is refused where it would be a
# second one of its version: another commit listed for it in
# cmake/releases.txt, a commit made on another than the one the release's
# line there names ("X.Y.Z follows COMMIT", which the release commit writes;
# the archive stamp names the parent too), a tag vX.Y.Z on another commit,
# or, in a full git clone, a later commit than the one that dated its
# section. A tag v* on a commit that is not that release is refused too. -DXBM_VERSION=... overrides it all. Also sets
# XBM_SOURCE_EPOCH, the commit's time (empty when unknown), and
# XBM_VERSION_ORIGIN, a word on where the commit came from.
#
# As a script it prints the version of a source tree (BASE_VERSION defaults to
# the one in the tree's CMakeLists.txt), and with EPOCH=ON the commit's time:
#   cmake -DSOURCE_DIR=... [-DBASE_VERSION=1.0.0] [-DEPOCH=ON] -P Version.cmake

# xbm_changelog_opening(SOURCE BASE OUT): "release" or "snapshot", from the
# first section of CHANGELOG.md; anything else stops the build.
function(xbm_changelog_opening source base out)
  file(STRINGS ${source}/CHANGELOG.md headings REGEX "^## ")
  list(GET headings 0 first)
  if(first STREQUAL "## Unreleased")
    set(${out} snapshot PARENT_SCOPE)
    return()
  endif()
  if(NOT first MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9])\\)$")
    message(FATAL_ERROR "CHANGELOG.md opens with \"${first}\": a release opens it with "
      "\"## X.Y.Z (YYYY-MM-DD)\", the date it is made, and later work with \"## Unreleased\"")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL base)
    message(FATAL_ERROR "CHANGELOG.md opens with release ${CMAKE_MATCH_1} but project() says "
      "${base}: set the version in CMakeLists.txt to the release's")
  endif()
  file(STRINGS ${source}/debian/changelog entry LIMIT_COUNT 1)
  if(NOT entry MATCHES "^xbmfilter \\(${base}-[0-9]+\\) [a-z]")
    message(FATAL_ERROR "CHANGELOG.md opens with release ${base} but debian/changelog with "
      "\"${entry}\": give it an entry for ${base}-1 in a distribution")
  endif()
  set(${out} release PARENT_SCOPE)
endfunction()

# xbm_recorded_release(SOURCE VERSION OUT FOLLOWS): the commit cmake/releases.txt
# lists for VERSION, or "", and the commit it names as the one VERSION was
# made on ("VERSION follows COMMIT"), or "".
function(xbm_recorded_release source version out follows)
  set(${out} "" PARENT_SCOPE)
  set(${follows} "" PARENT_SCOPE)
  string(REPLACE "." "\\." pattern "${version}")
  file(STRINGS ${source}/cmake/releases.txt records REGEX "^[0-9]")
  foreach(record ${records})
    if(record MATCHES "^${pattern} ([0-9a-f]+)$")
      set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
    elseif(record MATCHES "^${pattern} follows ([0-9a-f]+)$")
      set(${follows} ${CMAKE_MATCH_1} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# xbm_check_release(SOURCE BASE KIND ORIGIN HASH PARENT TAGS): stops a second
# release of BASE, and a tag on a commit that is not the release it names.
# HASH and PARENT (its first parent) may be "" (no commit known), TAGS the
# tags v* at the commit ("" in a source archive). A release not listed yet is
# the commit made on the one its line "BASE follows COMMIT" names: that holds
# in a shallow clone and in a source archive too, whose stamp names the parent.
function(xbm_check_release source base kind origin hash parent tags)
  foreach(tag ${tags})
    if(kind STREQUAL "snapshot")
      message(FATAL_ERROR "the commit is tagged ${tag} but CHANGELOG.md opens with Unreleased: "
        "a release dates its section and sets project()'s version")
    elseif(NOT tag STREQUAL "v${base}")
      message(FATAL_ERROR "the commit is tagged ${tag} but is release ${base}")
    endif()
  endforeach()
  if(NOT kind STREQUAL "release")
    return()
  endif()
  xbm_recorded_release(${source} ${base} recorded follows)
  if(NOT recorded STREQUAL "" AND NOT recorded STREQUAL hash)
    message(FATAL_ERROR "${base} was released from commit ${recorded} (cmake/releases.txt); "
      "this tree is another: open a \"## Unreleased\" section in CHANGELOG.md")
  endif()
  if(recorded STREQUAL "")
    if(follows STREQUAL "")
      message(FATAL_ERROR "CHANGELOG.md opens with release ${base}, but cmake/releases.txt "
        "names no commit it follows: the release commit adds \"${base} follows PARENT\" there, "
        "PARENT being the commit it is made on")
    elseif(hash STREQUAL "")
      message(FATAL_ERROR "no git history and no archive stamp: nothing shows that this tree "
        "is release ${base}; set -DXBM_VERSION=... to say what it is")
    elseif(NOT parent STREQUAL follows)
      message(FATAL_ERROR "${base} is the commit made on ${follows} (cmake/releases.txt); this "
        "commit follows ${parent}, so it is a later one: open a \"## Unreleased\" section in "
        "CHANGELOG.md")
    endif()
  endif()
  if(NOT origin STREQUAL "git")
    return()
  endif()
  execute_process(COMMAND ${XBM_GIT} -C ${source} rev-parse -q --verify "refs/tags/v${base}^{commit}"
    OUTPUT_VARIABLE tagged OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT tagged STREQUAL "" AND NOT tagged STREQUAL hash)
    message(FATAL_ERROR "${base} was released from commit ${tagged} (tag v${base}); "
      "this tree is another: open a \"## Unreleased\" section in CHANGELOG.md")
  endif()
  # The release is the commit that dated its section; a later one that still
  # opens with it has not opened a new section. (A shallow clone's oldest
  # commits seem to add every line they hold: no proof either way there.)
  execute_process(COMMAND ${XBM_GIT} -C ${source} rev-parse --is-shallow-repository
    OUTPUT_VARIABLE shallow OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(shallow STREQUAL "true")
    return()
  endif()
  execute_process(COMMAND ${XBM_GIT} -C ${source} log -1 --format=%H "-S## ${base} (" -- CHANGELOG.md
    OUTPUT_VARIABLE dated OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dated STREQUAL "" AND NOT dated STREQUAL hash)
    message(FATAL_ERROR "${base} was dated in CHANGELOG.md by commit ${dated}, the release; "
      "this is a later commit: open a \"## Unreleased\" section in CHANGELOG.md")
  endif()
endfunction()

# xbm_source_version(SOURCE-DIR BASE-VERSION): sets XBM_VERSION, XBM_SOURCE_EPOCH
# and XBM_VERSION_ORIGIN in the caller.
function(xbm_source_version source base)
  set(epoch "")
  set(hash "")
  set(parent "")
  set(tags "")
  set(origin "unknown")
  find_program(XBM_GIT git)
  set(in_git OFF)
  if(XBM_GIT)
    execute_process(COMMAND ${XBM_GIT} -C ${source} rev-parse --show-toplevel
      OUTPUT_VARIABLE toplevel OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND EXISTS "${toplevel}")
      file(REAL_PATH "${toplevel}" toplevel)
      file(REAL_PATH "${source}" source_real)
      if(toplevel STREQUAL source_real)
        set(in_git ON)
      endif()
    endif()
  endif()
  if(in_git)
    execute_process(COMMAND ${XBM_GIT} -C ${source} log -1 --format=%H%n%ct
      OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" commit "${commit}")
    list(GET commit 0 hash)
    list(GET commit 1 epoch)
    # From the commit itself: a shallow clone's log hides the parents of its oldest.
    execute_process(COMMAND ${XBM_GIT} -C ${source} cat-file commit ${hash}
      OUTPUT_VARIABLE object COMMAND_ERROR_IS_FATAL ANY)
    if(object MATCHES "\nparent ([0-9a-f]+)")
      set(parent ${CMAKE_MATCH_1})
    endif()
    execute_process(COMMAND ${XBM_GIT} -C ${source} tag --points-at HEAD --list "v[0-9]*"
      OUTPUT_VARIABLE tags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" tags "${tags}")
    set(origin "git")
  else()
    file(READ ${source}/cmake/source-commit.txt stamp)
    string(STRIP "${stamp}" stamp)
    if(stamp MATCHES "^([0-9a-f]+) ([0-9]+)( ([0-9a-f]+))?( [0-9a-f ]+)?$")
      set(hash ${CMAKE_MATCH_1})
      set(epoch ${CMAKE_MATCH_2})
      set(parent "${CMAKE_MATCH_4}")
      set(origin "archive")
    endif()
  endif()
  xbm_changelog_opening(${source} ${base} kind)
  xbm_check_release(${source} ${base} ${kind} ${origin} "${hash}" "${parent}" "${tags}")
  if(kind STREQUAL "release")
    set(version ${base})
  elseif(epoch STREQUAL "")
    set(version "${base}+git0.unknown")
  else()
    execute_process(COMMAND date -u -d @${epoch} +%Y%m%d.%H%M%S
      OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(SUBSTRING "${hash}" 0 7 short)
    set(version "${base}+git${stamp}.${short}")
  endif()
  set(XBM_VERSION ${version} PARENT_SCOPE)
  set(XBM_SOURCE_EPOCH "${epoch}" PARENT_SCOPE)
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
if(XBM_VERSION MATCHES "\\+git0\\.unknown$")
  message(WARNING "no git history and no archive stamp: this build calls itself ${XBM_VERSION}; "
    "set -DXBM_VERSION=... to say which commit it is")
else()
  message(STATUS "xbmfilter ${XBM_VERSION} (commit from ${XBM_VERSION_ORIGIN})")
endif()
# A commit, a new tag or an edited CHANGELOG.md makes the version stale: configure again then.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/releases.txt)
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

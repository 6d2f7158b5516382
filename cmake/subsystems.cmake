# One static library per subsystem, and the direction of includes between them.
#
# Every library has an include root of its own under the build tree, holding a link to its folder
# and to nothing else; a library sees the roots of what it links and no other. Code that includes
# a header of a library it does not link therefore fails to compile ("No such file"). Where the
# file system refuses links (Windows without the right to make them), every root falls back to the
# source tree and only the include check (cmake/check_includes.cmake, run before the libraries
# build) keeps the direction.

set(ZAV_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# Makes <root>/<path> a link to the source file or folder <path>; turns ZAV_INCLUDE_LINKS off
# (in the cache) when the file system refuses.
function(_zav_link root path)
  set(link ${root}/${path})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(current STREQUAL "${CMAKE_SOURCE_DIR}/${path}")
      return()
    endif()
    file(REMOVE ${link})  # removes the link itself, never what it points at
  endif()
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${link} RESULT result SYMBOLIC)
  if(NOT result EQUAL 0)
    set(ZAV_INCLUDE_LINKS OFF CACHE INTERNAL "")
  endif()
endfunction()

# Probe once: without links every library falls back to the whole source tree.
if(NOT DEFINED ZAV_INCLUDE_LINKS)
  set(ZAV_INCLUDE_LINKS ON CACHE INTERNAL "")
  _zav_link(${ZAV_INCLUDE_ROOTS}/probe CMakeLists.txt)
endif()

# zav_subsystem(<target> FOLDER <folder> [RECURSE] [OWN_FILES] [EXCLUDE <regex>...]
#               [LINK <libraries>...] [SYSTEM <system libraries>...])
#   Builds the .cpp files of <folder> (and of its sub-folders with RECURSE) into a static library,
#   or declares an interface library while the folder holds no source yet, so that the targets
#   linking it need not change when its first source arrives. OWN_FILES exposes only the headers
#   directly in <folder> (for a folder whose sub-folders are other libraries); otherwise the whole
#   folder is exposed. LINK names the libraries it may use, SYSTEM the system libraries.
function(zav_subsystem target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RECURSE;OWN_FILES" "FOLDER" "EXCLUDE;LINK;SYSTEM")
  set(folder ${arg_FOLDER})
  if(arg_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  foreach(regex ${arg_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${regex}")
  endforeach()

  set(root ${ZAV_INCLUDE_ROOTS}/${target})
  if(arg_OWN_FILES)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(header ${headers})
      _zav_link(${root} ${header})
    endforeach()
  elseif(EXISTS ${CMAKE_SOURCE_DIR}/${folder})
    _zav_link(${root} ${folder})
  endif()

  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
    add_dependencies(${target} zav_include_check)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  if(NOT ZAV_INCLUDE_LINKS)
    set(root ${CMAKE_SOURCE_DIR})
  endif()
  target_include_directories(${target} ${scope} ${root})
  target_link_libraries(${target} ${scope} ${arg_LINK} ${arg_SYSTEM})

  set_property(GLOBAL APPEND PROPERTY ZAV_SUBSYSTEMS ${target})
  set_property(GLOBAL PROPERTY ZAV_${target}_FOLDER ${folder})
  set_property(GLOBAL PROPERTY ZAV_${target}_RECURSE ${arg_RECURSE})
  set_property(GLOBAL PROPERTY ZAV_${target}_OWN_FILES ${arg_OWN_FILES})
  set_property(GLOBAL PROPERTY ZAV_${target}_LINK ${arg_LINK})
endfunction()

# zav_header_set(<target> <header>...): an interface library exposing exactly the listed headers
# (for the header-only parts of common/ that every program may include). Missing files are skipped.
function(zav_header_set target)
  set(root ${ZAV_INCLUDE_ROOTS}/${target})
  set(present)
  foreach(header ${ARGN})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${header})
      _zav_link(${root} ${header})
      list(APPEND present ${header})
    endif()
  endforeach()
  if(NOT ZAV_INCLUDE_LINKS)
    set(root ${CMAKE_SOURCE_DIR})
  endif()
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${root})
  set_property(GLOBAL APPEND PROPERTY ZAV_SUBSYSTEMS ${target})
  set_property(GLOBAL PROPERTY ZAV_${target}_HEADERS ${present})
endfunction()

# The subsystem libraries <target> reaches through its links, itself included.
function(zav_closure target out)
  set(result)
  set(pending ${target})
  get_property(known GLOBAL PROPERTY ZAV_SUBSYSTEMS)
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST result OR NOT item IN_LIST known)
      continue()
    endif()
    list(APPEND result ${item})
    get_property(links GLOBAL PROPERTY ZAV_${item}_LINK)
    list(APPEND pending ${links})
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The include prefixes a folder linking <targets> may use: "dir/" for a whole folder, "dir/*" for
# the files directly in a folder, or one header's path.
function(zav_allowed_includes out)
  set(allowed)
  foreach(target ${ARGN})
    zav_closure(${target} reach)
    foreach(item ${reach})
      get_property(folder GLOBAL PROPERTY ZAV_${item}_FOLDER)
      get_property(own GLOBAL PROPERTY ZAV_${item}_OWN_FILES)
      get_property(headers GLOBAL PROPERTY ZAV_${item}_HEADERS)
      if(headers)
        list(APPEND allowed ${headers})
      elseif(own)
        list(APPEND allowed "${folder}/*")
      elseif(folder)
        list(APPEND allowed "${folder}/")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# The library that owns source folder <folder> (or its nearest parent folder that has one).
function(zav_owner_of folder out)
  get_property(known GLOBAL PROPERTY ZAV_SUBSYSTEMS)
  set(dir ${folder})
  while(dir)
    foreach(target ${known})
      get_property(owned GLOBAL PROPERTY ZAV_${target}_FOLDER)
      get_property(recurse GLOBAL PROPERTY ZAV_${target}_RECURSE)
      if(owned STREQUAL dir AND (recurse OR dir STREQUAL folder))
        set(${out} ${target} PARENT_SCOPE)
        return()
      endif()
    endforeach()
    get_filename_component(dir ${dir} DIRECTORY)
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Records a checked folder for the include check: its sources may include only <allowed>.
function(zav_check_folder folder recurse)
  set_property(GLOBAL APPEND PROPERTY ZAV_CHECK_UNITS ${folder})
  set_property(GLOBAL PROPERTY ZAV_CHECK_${folder}_RECURSE ${recurse})
  set_property(GLOBAL PROPERTY ZAV_CHECK_${folder}_ALLOWED ${ARGN})
endfunction()

# Writes the rules of every subsystem and checked test folder and adds the check as a build step.
function(zav_write_include_rules)
  get_property(known GLOBAL PROPERTY ZAV_SUBSYSTEMS)
  foreach(target ${known})
    get_property(folder GLOBAL PROPERTY ZAV_${target}_FOLDER)
    get_property(recurse GLOBAL PROPERTY ZAV_${target}_RECURSE)
    if(folder)
      zav_allowed_includes(allowed ${target})
      zav_check_folder(${folder} "${recurse}" ${allowed})
    endif()
  endforeach()
  get_property(units GLOBAL PROPERTY ZAV_CHECK_UNITS)
  set(text "# Written by cmake/subsystems.cmake: the folders checked and what each may include.\n")
  string(APPEND text "set(ZAV_CHECK_UNITS \"${units}\")\n")
  set(files ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake)
  foreach(unit ${units})
    get_property(recurse GLOBAL PROPERTY ZAV_CHECK_${unit}_RECURSE)
    get_property(allowed GLOBAL PROPERTY ZAV_CHECK_${unit}_ALLOWED)
    string(APPEND text "set(\"ZAV_CHECK_${unit}_RECURSE\" \"${recurse}\")\n")
    string(APPEND text "set(\"ZAV_CHECK_${unit}_ALLOWED\" \"${allowed}\")\n")
    if(recurse)
      file(GLOB_RECURSE unit_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${unit}/*.h ${CMAKE_SOURCE_DIR}/${unit}/*.cpp)
    else()
      file(GLOB unit_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${unit}/*.h ${CMAKE_SOURCE_DIR}/${unit}/*.cpp)
    endif()
    list(APPEND files ${unit_files})
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/include-rules.cmake CONTENT "${text}")
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/include-check.stamp
                     COMMAND ${CMAKE_COMMAND} -DRULES=${CMAKE_BINARY_DIR}/include-rules.cmake
                             -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
                     COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/include-check.stamp
                     DEPENDS ${files} ${CMAKE_BINARY_DIR}/include-rules.cmake
                     COMMENT "Checking the direction of includes" VERBATIM)
  # Every library waits for it, so that a wrong include stops the build before it compiles.
  add_custom_target(zav_include_check ALL DEPENDS ${CMAKE_BINARY_DIR}/include-check.stamp)
endfunction()

# Runs the include check (cmake/check_includes.cmake) with the build's real rules over small
# scratch trees, one file each, and compares its verdict with the expected one.
#   cmake -DRULES=<build>/include-rules.cmake -DCHECK=<source>/cmake/check_includes.cmake
#         -DWORK=<scratch folder> -P include_check_cases.cmake
cmake_minimum_required(VERSION 3.25)

# file | include line | extra file the include may find beside it (or -) | pass or fail
set(cases
  "common/a.cpp|#include \"common/log.h\"|-|pass"
  "common/a.h|#include \"main-program/viewer/viewer_window.h\"|-|fail"
  "common/a.cpp|#include <main-program/browser/browser_window.h>|-|fail"
  "common/a.cpp|#include \"../tests/support/test_paths.h\"|-|fail"
  "main-program/viewer/v.cpp|#include \"main-program/file-operations/recycle_bin.h\"|-|pass"
  "main-program/viewer/v.cpp|#include \"main-program/browser/browser_window.h\"|-|fail"
  "main-program/viewer/v.cpp|#include \"../browser/browser_window.h\"|-|fail"
  "main-program/viewer/v.cpp|#include \"image_cache.h\"|main-program/viewer/image_cache.h|pass"
  "main-program/browser/b.cpp|#include \"main-program/viewer/viewer_window.h\"|-|pass"
  "main-program/command_line.cpp|#include \"browser/browser_window.h\"|main-program/browser/browser_window.h|pass"
  "main-program/file-operations/f.cpp|#include \"main-program/viewer/viewer_window.h\"|-|fail"
  "main-program/update-check/u.cpp|#include \"main-program/special-viewers/torrent.h\"|-|fail"
  "picture-editor/tools/t.cpp|#include \"common/settings.h\"|-|pass"
  "picture-editor/tools/t.cpp|#include \"main-program/viewer/viewer_window.h\"|-|fail"
  "video-editor/timeline/t.cpp|#include \"common/handles.h\"|-|pass"
  "video-editor/timeline/t.cpp|#include \"common/settings.h\"|-|fail"
  "video-editor/k.cpp|#include \"picture-editor/p.h\"|-|fail"
  "tests/common/x_test.cpp|#include \"tests/support/window_driver.h\"|-|pass"
  "tests/common/x_test.cpp|#include \"main-program/viewer/viewer_window.h\"|-|fail"
  "tests/main-program/viewer/x_test.cpp|#include \"main-program/browser/browser_window.h\"|-|fail"
  "tests/support/x.cpp|#include \"common/settings.h\"|-|fail"
  "tests/support/x.cpp|#include <gtest/gtest.h>|-|pass")

set(failures "")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(GET fields 2 extra)
  list(GET fields 3 expected)
  math(EXPR index "${index} + 1")
  set(tree ${WORK}/case-${index})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/${file} "${line}\n")
  if(NOT extra STREQUAL "-")
    file(WRITE ${tree}/${extra} "#pragma once\n")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DRULES=${RULES} -DSOURCE_DIR=${tree} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(result EQUAL 0)
    set(verdict pass)
  else()
    set(verdict fail)
    if(NOT err MATCHES "${file}")
      string(APPEND failures "  case ${index}: the refusal does not name ${file}:\n${err}\n")
    endif()
  endif()
  if(NOT verdict STREQUAL expected)
    string(APPEND failures "  case ${index}: ${file} with ${line}: expected ${expected}, got ${verdict}\n${err}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "Include check cases failed:\n${failures}")
endif()
message(STATUS "${index} include check cases as expected")

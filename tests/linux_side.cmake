# Tests that run on the Linux side of the test machine, beside the Windows tests run through Wine.
#
# Independent readers (ImageMagick identify, exiftool, ffprobe, assimp, rsvg-convert,
# transmission-show, jq) cannot be started from a Windows program under the test runtime, so they
# are used in two ways:
#  - ahead: a fixture script (tests/fixtures/make-*.sh) writes their answers beside the fixtures
#    as reference files, and the Windows test compares with those (tests/support/test_paths.h:
#    ReadReference);
#  - after: the Windows test writes what the program produced into its check folder
#    (tests/support/test_paths.h: CheckFolder, from ZAV_CHECK_DIR), and a script under tests/check/
#    reads it with the independent reader, as a test of its own that runs after the Windows one.

# zav_add_linux_check(NAME <check> AFTER <windows test> SCRIPT <script under tests/check> [ARGS ...])
# The Windows test gets ZAV_CHECK_DIR = build/check/<windows test> (removed before it runs); the
# script is run with that folder first, then ARGS, once the Windows test has passed; it finds the
# fixtures in ZAV_FIXTURES_DIR. Asking ctest for the check alone runs the Windows test first.
function(zav_add_linux_check)
  cmake_parse_arguments(CHECK "" "NAME;AFTER;SCRIPT" "ARGS" ${ARGN})
  if(NOT CHECK_NAME OR NOT CHECK_AFTER OR NOT CHECK_SCRIPT)
    message(FATAL_ERROR "zav_add_linux_check: NAME, AFTER and SCRIPT are required")
  endif()
  if(NOT TEST ${CHECK_AFTER})
    message(FATAL_ERROR "zav_add_linux_check(${CHECK_NAME}): no test named ${CHECK_AFTER}")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/check/${CHECK_AFTER})
  string(REPLACE "/" "\\" windows_dir "Z:${dir}")
  # Stale outputs of an earlier run must not pass the check: the folder is removed before the
  # Windows test runs, and the test makes it again (CheckFolder).
  if(NOT TEST ${CHECK_AFTER}_check_clean)
    add_test(NAME ${CHECK_AFTER}_check_clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir})
    set_tests_properties(${CHECK_AFTER}_check_clean PROPERTIES FIXTURES_SETUP ${CHECK_AFTER}_clean LABELS linux)
    set_property(TEST ${CHECK_AFTER} APPEND PROPERTY ENVIRONMENT "ZAV_CHECK_DIR=${windows_dir}")
    set_property(TEST ${CHECK_AFTER} APPEND PROPERTY FIXTURES_REQUIRED ${CHECK_AFTER}_clean)
    set_property(TEST ${CHECK_AFTER} APPEND PROPERTY FIXTURES_SETUP ${CHECK_AFTER}_output)
  endif()
  if(NOT CMAKE_HOST_UNIX)
    return()  # the readers and the scripts are the Linux side's
  endif()
  add_test(NAME ${CHECK_NAME}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check/${CHECK_SCRIPT} ${dir} ${CHECK_ARGS})
  set_tests_properties(${CHECK_NAME} PROPERTIES FIXTURES_REQUIRED "${CHECK_AFTER}_output;fixtures" TIMEOUT 300
                       ENVIRONMENT "ZAV_FIXTURES_DIR=${CMAKE_BINARY_DIR}/fixtures" LABELS linux)
endfunction()

# Fuzzing of the parsers of outside files: built natively with clang by fuzz/run-fuzz.sh (not with
# the Windows toolchain), seeded from the fixtures, each target run briefly. The long run is in
# the README.
set(ZAV_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs in the test run (0: no fuzz tests)")
if(ZAV_FUZZ_SECONDS GREATER 0 AND CMAKE_HOST_UNIX)
  set(fuzz_dir ${CMAKE_BINARY_DIR}/fuzz-native)
  add_test(NAME fuzz_build
           COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/run-fuzz.sh build ${CMAKE_BINARY_DIR}/fixtures ${fuzz_dir})
  set_tests_properties(fuzz_build PROPERTIES FIXTURES_REQUIRED fixtures FIXTURES_SETUP fuzz_targets
                       TIMEOUT 600 LABELS "linux;fuzz")
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/run-fuzz.sh targets OUTPUT_VARIABLE fuzz_targets)
  string(REGEX MATCHALL "[A-Za-z0-9_]+" fuzz_targets "${fuzz_targets}")
  foreach(target ${fuzz_targets})
    add_test(NAME ${target}
             COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/run-fuzz.sh run ${fuzz_dir} ${target} ${ZAV_FUZZ_SECONDS})
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED fuzz_targets TIMEOUT 300 LABELS "linux;fuzz")
  endforeach()
endif()

# Checks of what the programs write, read by independent readers.
zav_add_linux_check(NAME thumb_cache_files_check AFTER thumb_cache_files_test SCRIPT thumb_cache_files.sh)
zav_add_linux_check(NAME recycle_paths_check AFTER recycle_paths_gui_test SCRIPT recycle_paths.sh)
# The runtime's Recycle Bin is the desktop's trash under XDG_DATA_HOME: kept in the check folder,
# where the check finds what the test sent there.
set_property(TEST recycle_paths_gui_test APPEND PROPERTY ENVIRONMENT
             "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/check/recycle_paths_gui_test/xdg")
zav_add_linux_check(NAME browser_delete_check AFTER browser_file_operations_gui_test SCRIPT recycle_paths.sh)
set_property(TEST browser_file_operations_gui_test APPEND PROPERTY ENVIRONMENT
             "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/check/browser_file_operations_gui_test/xdg")
# The video editor's real exports: frame size, duration and sound read back with ffprobe.
zav_add_linux_check(NAME export_probe_check AFTER real_export_test SCRIPT export_probe.sh)

# A full disk during an export: a tiny tmpfs that editor_export_gui_test fills before it exports
# onto it (tests/check/small-disk.sh; where no mount is allowed the case skips and says so).
if(CMAKE_HOST_UNIX AND TEST editor_export_gui_test)
  set(small_disk ${CMAKE_BINARY_DIR}/small-disk)
  string(REPLACE "/" "\\" small_disk_windows "Z:${small_disk}")
  add_test(NAME small_disk_mount COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check/small-disk.sh mount ${small_disk})
  add_test(NAME small_disk_unmount COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check/small-disk.sh unmount ${small_disk})
  set_tests_properties(small_disk_mount PROPERTIES FIXTURES_SETUP small_disk LABELS linux)
  set_tests_properties(small_disk_unmount PROPERTIES FIXTURES_CLEANUP small_disk LABELS linux)
  set_property(TEST editor_export_gui_test APPEND PROPERTY FIXTURES_REQUIRED small_disk)
  set_property(TEST editor_export_gui_test APPEND PROPERTY ENVIRONMENT "ZAV_SMALL_DISK=${small_disk_windows}")
  # The conversion dialog's run onto a full disk, likewise.
  if(TEST convert_dialog_gui_test)
    set_property(TEST convert_dialog_gui_test APPEND PROPERTY FIXTURES_REQUIRED small_disk)
    set_property(TEST convert_dialog_gui_test APPEND PROPERTY ENVIRONMENT "ZAV_SMALL_DISK=${small_disk_windows}")
  endif()
endif()
# The batch conversion's outputs: format, size, EXIF, resolution, PNG interlace and filters.
zav_add_linux_check(NAME convert_outputs_check AFTER convert_image_test SCRIPT convert_outputs.sh)
# The conversion run sends sources to the Recycle Bin, which is the desktop's trash here: kept in the
# build tree rather than the user's own.
set_property(TEST convert_run_test APPEND PROPERTY ENVIRONMENT
             "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/check/convert_run_test/xdg")

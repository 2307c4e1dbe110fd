# Shared build helpers.

# Warnings for our own code (third-party code is compiled without them).
add_library(lumeris_warnings INTERFACE)
target_compile_options(lumeris_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

# lumeris_kernel_sources(<flags> <source>...): compiles kernel sources with
# exactly their own instruction-set flags (e.g. -msse4.1), nothing wider.
function(lumeris_kernel_sources flags)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()

# lumeris_compile_folder_with(<folder> <option>...): every target compiled in
# <folder> and the folders below it gets <option>s after its own (e.g. an
# optimisation level, which then holds over the build type's).
function(lumeris_compile_folder_with folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(INTERFACE_LIBRARY|UTILITY)$")
      target_compile_options(${target} PRIVATE ${ARGN})
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS folders)
    lumeris_compile_folder_with(${sub} ${ARGN})
  endforeach()
endfunction()

# lumeris_unity_build(<target>...): <target>'s sources are compiled in
# batches, each batch one translation unit (a unity build). Every source of
# the JUCE-dependent libraries and tests parses JUCE's GUI headers (about
# 10 s of CPU before any of our code); a batch parses them once. Sources in a
# batch share one file scope: file-static and anonymous-namespace names must
# differ between the sources of one target. The vector and DSP layers keep
# one object per source (their flags are per source). LUMERIS_UNITY_BUILD=OFF
# turns batching off (e.g. while editing one file again and again).
#
# The batches are written here rather than by CMake's UNITY_BUILD: CMake's
# include their sources by absolute path, so a clone in another folder
# compiles every batch again although ccache holds it (the path is in the
# batch's text and in the preprocessed line markers). Ours include them by
# their path in the source tree ("ui/editor/KVLToolbar.cpp", found through
# the source root on the include path, which ccache's base folder makes
# relative), so the compiler cache serves any clone.
option(LUMERIS_UNITY_BUILD "Compile the JUCE-dependent libraries and tests in batches" ON)
set(LUMERIS_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")
# A source that includes X11's headers (whose macros, e.g. KeyPress and None,
# break JUCE's names in the sources after it) stays out of the batches:
# set_source_files_properties(<source> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON).
# So does a source with flags of its own (COMPILE_DEFINITIONS, COMPILE_OPTIONS,
# COMPILE_FLAGS, INCLUDE_DIRECTORIES), which a batch could not give it alone,
# and a generated one. A target can leave batching again before its folder's
# CMake file ends: set_target_properties(<target> PROPERTIES LUMERIS_BATCHED OFF).
function(lumeris_unity_build)
  if(NOT LUMERIS_UNITY_BUILD)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES LUMERIS_BATCHED ON)
    # At the end of the folder's CMake file: its source properties are set by
    # then. (A deferred call reads its arguments' variables when it runs,
    # hence the target's name written into it.)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _lumeris_write_batches [[${target}]])")
    # GCC takes a batched source for a header and warns when a test class
    # derives from a fixture in the source's anonymous namespace; in a batch
    # that namespace is the batch's own, as it was the source's.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()

function(_lumeris_write_batches target)
  get_target_property(wanted ${target} LUMERIS_BATCHED)
  if(NOT wanted)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(kept)
  set(batched)
  foreach(src IN LISTS sources)
    set(alone FALSE)
    if(src MATCHES "\\$<" OR NOT src MATCHES "\\.cpp$")
      set(alone TRUE)
    else()
      foreach(property GENERATED SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value ${src} ${property})
        if(value)
          set(alone TRUE)
        endif()
      endforeach()
    endif()
    if(alone)
      list(APPEND kept ${src})
    else()
      get_filename_component(absolute ${src} ABSOLUTE BASE_DIR ${source_dir})
      file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${absolute})
      file(RELATIVE_PATH in_build ${PROJECT_BINARY_DIR} ${absolute})
      if(path MATCHES "^\\.\\." OR NOT in_build MATCHES "^\\.\\.")
        list(APPEND kept ${src})
      else()
        list(APPEND batched ${path})
      endif()
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set(index 0)
  set(at 0)
  while(at LESS count)
    set(text "/* A batch of ${target}'s sources (lumeris_unity_build); generated. */\n")
    math(EXPR end "${at} + ${LUMERIS_UNITY_BATCH_SIZE}")
    while(at LESS end AND at LESS count)
      list(GET batched ${at} path)
      string(APPEND text "#include \"${path}\"\n")
      math(EXPR at "${at} + 1")
    endwhile()
    set(batch ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${index}.cpp)
    # Rewritten only when its text changes, so a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
    list(APPEND kept ${batch})
    math(EXPR index "${index} + 1")
  endwhile()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# Precompiled header of the tests on the JUCE modules (framework, host and
# interface tests): GoogleTest, the standard library and the JUCE modules.
# Such a test file spent about 25 s of CPU parsing these and our headers; GCC 12 loads the precompiled header in about 10 s. (Libraries and the
# tests without JUCE use none: their files include much less, and loading
# costs more than it saves.) All these test sources are compiled with the
# same flags, so one header made once per build folder serves them all
# (REUSE_FROM): its owner is a one-file object library whose flags match the
# test executables' (position-independent executable code, GoogleTest's and
# the JUCE modules' definitions). A target whose definitions differ only in
# macros the headers never read (golden folders, fixture paths) still uses
# it; GCC checks that itself (-Winvalid-pch warns when it cannot, and the
# source is then compiled without it). LUMERIS_TEST_PCH=OFF turns it off.
option(LUMERIS_TEST_PCH "Precompiled headers for the test executables" ON)
set(LUMERIS_TEST_PCH
  <gtest/gtest.h> <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring>
  <functional> <limits> <map> <memory> <random> <set> <string> <thread> <vector>
  <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_graphics/juce_graphics.h>
  <juce_gui_basics/juce_gui_basics.h> <juce_audio_basics/juce_audio_basics.h>
  <juce_audio_processors/juce_audio_processors.h>)
# (No header of ours: the header is included into every source, and ours
# define inline variables whose initialisers need their library linked.)

# ccache caches compilations with a precompiled header only when it can hash
# it: GCC must name it in the preprocessed text (-fpch-preprocess), clang
# must leave its time stamp out; scripts/run and scripts/test set the
# pch_defines,time_macros sloppiness it also needs.
if(CCACHE_PROGRAM AND LUMERIS_TEST_PCH)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(LUMERIS_PCH_CCACHE_FLAGS -fpch-preprocess)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(LUMERIS_PCH_CCACHE_FLAGS -Xclang -fno-pch-timestamp)
  endif()
endif()

# lumeris_test_pch(<target>): <target>'s sources use that header.
function(lumeris_test_pch target)
  if(NOT LUMERIS_TEST_PCH)
    return()
  endif()
  set(owner lumeris_test_pch)
  if(NOT TARGET ${owner})
    add_library(${owner} OBJECT ${PROJECT_SOURCE_DIR}/tests/support/PchOwner.cpp)
    target_link_libraries(${owner} PRIVATE GTest::gtest lumeris_juce lumeris_warnings)
    target_include_directories(${owner} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    # Executables are compiled -fPIE, an object library -fPIC: a header
    # precompiled with the one is refused by the other.
    set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${owner} PRIVATE -fPIE ${LUMERIS_PCH_CCACHE_FLAGS})
    target_precompile_headers(${owner} PRIVATE ${LUMERIS_TEST_PCH})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  target_compile_options(${target} PRIVATE ${LUMERIS_PCH_CCACHE_FLAGS})
endfunction()

# lumeris_test_sources(<out> [EXCEPT <stem>...] [MATCHING <regex>] [EXCEPT_MATCHING <regex>]):
# the test_<stem>.cpp files of the current folder, found when CMake configures
# (a new test file is picked up by the next build, CONFIGURE_DEPENDS), less
# the stems an executable of their own takes (EXCEPT, EXCEPT_MATCHING), or
# only those whose stem matches MATCHING.
function(lumeris_test_sources out)
  cmake_parse_arguments(S "" "MATCHING;EXCEPT_MATCHING" "EXCEPT" ${ARGN})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  set(kept)
  foreach(src IN LISTS found)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "^test_" "" stem ${stem})
    if(stem IN_LIST S_EXCEPT)
      continue()
    endif()
    if(S_MATCHING AND NOT stem MATCHES "${S_MATCHING}")
      continue()
    endif()
    if(S_EXCEPT_MATCHING AND stem MATCHES "${S_EXCEPT_MATCHING}")
      continue()
    endif()
    list(APPEND kept ${src})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# _lumeris_source_filter(<source> <out>): a GoogleTest filter matching the
# test suites <source> defines (TEST, TEST_F, TEST_P, TYPED_TEST), with
# instantiation prefixes and type indices.
function(_lumeris_source_filter source out)
  file(STRINGS ${source} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
  set(patterns)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*[A-Z_]+[ \t]*\\([ \t]*([A-Za-z0-9_]+).*" "\\1" suite "${line}")
    list(APPEND patterns "${suite}.*" "${suite}/*" "*/${suite}.*" "*/${suite}/*")
  endforeach()
  list(REMOVE_DUPLICATES patterns)
  string(REPLACE ";" ":" filter "${patterns}")
  set(${out} "${filter}" PARENT_SCOPE)
endfunction()

# _lumeris_excluded_by_label(<properties> <out>): TRUE when a build restricted
# to one label (LUMERIS_ONLY_LABEL, the ThreadSanitizer build: "threads")
# leaves out tests with these CTest properties.
function(_lumeris_excluded_by_label properties out)
  set(${out} FALSE PARENT_SCOPE)
  if(LUMERIS_ONLY_LABEL)
    set(_labels)
    list(FIND properties LABELS _at)
    if(_at GREATER_EQUAL 0)
      math(EXPR _at "${_at} + 1")
      list(GET properties ${_at} _labels)
    endif()
    if(NOT LUMERIS_ONLY_LABEL IN_LIST _labels)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# _lumeris_register_by_source(<name> <prefix> <sources> <properties>): the
# sanitizer builds' registration. Each source is one CTest test instead of
# each test case, named <prefix>_<source stem without test_> (e.g.
# framework_preset_files), which runs that source's suites in one process:
# an instrumented process takes about a second to start, which per test case
# would cost more than the tests. <name>_rest runs whatever no source's
# filter matched, so no test is left out. Without a prefix (empty) it is
# <name> without _tests, and a one-source executable is one test named like
# the executable. (CTest runs a display test's executable through its
# emulator, the virtual X server's launcher.)
function(_lumeris_register_by_source name prefix sources properties)
  list(LENGTH sources _count)
  if(prefix STREQUAL "")
    string(REGEX REPLACE "_tests$" "" prefix ${name})
  else()
    set(_count 0)
  endif()
  if(_count EQUAL 1)
    set(_registered ${name})
    add_test(NAME ${name} COMMAND ${name})
  else()
    set(_registered)
    set(_all)
    foreach(_src IN LISTS sources)
      get_filename_component(_stem ${_src} NAME_WE)
      string(REGEX REPLACE "^test_" "" _stem ${_stem})
      _lumeris_source_filter(${_src} _filter)
      if(_filter STREQUAL "")
        continue()
      endif()
      add_test(NAME ${prefix}_${_stem} COMMAND ${name} --gtest_filter=${_filter})
      list(APPEND _registered ${prefix}_${_stem})
      string(APPEND _all ":${_filter}")
    endforeach()
    string(REGEX REPLACE "^:" "" _all "${_all}")
    add_test(NAME ${name}_rest COMMAND ${name} --gtest_filter=-${_all})
    list(APPEND _registered ${name}_rest)
  endif()
  if(properties)
    set_tests_properties(${_registered} PROPERTIES ${properties})
  endif()
endfunction()

# lumeris_add_test(<name> SOURCES ... LIBS ... [JUCE] [PREFIX <prefix>]
#                  [PROPERTIES <ctest property> <value> ...]):
# one GoogleTest executable (normally all the test sources of a folder, see
# tests/CMakeLists.txt), registered with CTest test by test (discovered when
# ctest runs, so each test keeps its GoogleTest name). PROPERTIES apply to
# every registered test (e.g. LABELS threads, RUN_SERIAL TRUE): tests that
# need other properties go to another executable. JUCE: the sources include
# the JUCE modules and use the tests' precompiled header of them.
# In sanitizer builds each source is one CTest test (see
# _lumeris_register_by_source).
# With LUMERIS_ONLY_LABEL set (the ThreadSanitizer build: "threads"), only
# the executables carrying that label are registered and built by default; the
# others stay defined (EXCLUDE_FROM_ALL) but CTest never sees them, so it
# neither builds nor lists executables the build does not need.
include(GoogleTest)
function(lumeris_add_test name)
  cmake_parse_arguments(T "JUCE" "PREFIX" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  set(_exclude)
  _lumeris_excluded_by_label("${T_PROPERTIES}" _excluded)
  if(_excluded)
    set(_exclude EXCLUDE_FROM_ALL)
  endif()
  add_executable(${name} ${_exclude} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main lumeris_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  if(T_JUCE)
    lumeris_test_pch(${name})
    lumeris_unity_build(${name})
  endif()
  if(_exclude)
    return()
  endif()
  # These tests have no X server of their own. With no DISPLAY, JUCE's window
  # system opens ":0.0", which may be the server another test started (the
  # jalv and host tests start theirs on the first free display): its end
  # would then end this test's process. A display name that cannot open
  # keeps them off every server.
  list(APPEND T_PROPERTIES ENVIRONMENT DISPLAY=:)
  if(LUMERIS_SANITIZER_FLAGS)
    _lumeris_register_by_source(${name} "${T_PREFIX}" "${T_SOURCES}" "${T_PROPERTIES}")
  elseif(T_PROPERTIES)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# The virtual X server of the tests that need a display:
# ${LUMERIS_DISPLAY_LAUNCHER} <W>x<H>x<D> <command> runs <command> on an Xvfb
# of that screen size. Under ctest the tests that run one after another in a
# slot share one server (it resets between them, as an X server does when its
# last client leaves), so a test no longer pays for a server's start; a lock
# per slot keeps two tests off one server at any --parallel. Run any other
# way, the command gets a server of its own. See tests/support/shared-display.
find_program(LUMERIS_XVFB Xvfb)
set(LUMERIS_DISPLAY_LAUNCHER ${PROJECT_SOURCE_DIR}/tests/support/shared-display)

# lumeris_add_display_test(<name> SOURCES ... LIBS ... [DEFINITIONS ...]
#                          [TIMEOUT <s>] [PREFIX <prefix>] [SCREEN <WxHxD>] [PROPERTIES ...]
#                          [LABELLED <label> <gtest filter> <timeout>]):
# one executable of interface tests with the toolkit's test main and GL
# harness (lumeris_toolkit_test_support, tests/ui/toolkit) and the tests'
# precompiled JUCE header, run on a virtual X server of SCREEN's size
# (LUMERIS_DISPLAY_LAUNCHER, shared by the tests of a ctest slot), test
# discovery included: JUCE's GUI and the OpenGL context need a display. LABELLED: the
# tests the filter matches get that label and timeout besides PROPERTIES.
# A build restricted to one label (LUMERIS_ONLY_LABEL) makes only the
# executables carrying it, each source one CTest test (as in the sanitizer
# builds, see lumeris_add_test) with a timeout of 600 s.
function(lumeris_add_display_test name)
  cmake_parse_arguments(T "" "TIMEOUT;PREFIX;SCREEN" "SOURCES;LIBS;DEFINITIONS;PROPERTIES;LABELLED" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_SCREEN)
    set(T_SCREEN 1280x800x24)
  endif()
  _lumeris_excluded_by_label("${T_PROPERTIES}" _excluded)
  if(_excluded)
    return()
  endif()
  if(NOT LUMERIS_XVFB)
    message(FATAL_ERROR "Xvfb is missing (scripts/install-deps installs it)")
  endif()
  add_executable(${name} ${T_SOURCES})
  # The support library's main comes first, so gtest_main is never pulled in.
  target_link_libraries(${name} PRIVATE lumeris_toolkit_test_support ${T_LIBS} lumeris_warnings)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  lumeris_test_pch(${name})
  lumeris_unity_build(${name})
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${LUMERIS_DISPLAY_LAUNCHER};${T_SCREEN}")
  if(LUMERIS_ONLY_LABEL)
    _lumeris_register_by_source(${name} "${T_PREFIX}" "${T_SOURCES}" "${T_PROPERTIES};TIMEOUT;600")
  elseif(T_LABELLED)
    list(GET T_LABELLED 0 _label)
    list(GET T_LABELLED 1 _filter)
    list(GET T_LABELLED 2 _timeout)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "-${_filter}"
      PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "${_filter}"
      PROPERTIES TIMEOUT ${_timeout} LABELS ${_label} ${T_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
  endif()
endfunction()

# lumeris_add_bench(<name> SOURCES ... LIBS ...): one Google Benchmark executable.
# CTest runs it once as a smoke test (every benchmark, minimal time): the
# figures are not checked there, only that every benchmark still runs.
function(lumeris_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark lumeris_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME BenchSmoke.${name} COMMAND ${name} --benchmark_min_time=0.0001)
  set_tests_properties(BenchSmoke.${name} PROPERTIES LABELS bench TIMEOUT 300
                       ENVIRONMENT LUMERIS_BENCH_SMOKE=1)
endfunction()

# Shared build helpers.

# Warnings for our own code (third-party code is compiled without them).
add_library(lumeris_warnings INTERFACE)
target_compile_options(lumeris_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

# lumeris_kernel_sources(<flags> <source>...): compiles kernel sources with
# exactly their own instruction-set flags (e.g. -msse4.1), nothing wider.
function(lumeris_kernel_sources flags)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()

# lumeris_add_test(<name> SOURCES ... LIBS ... [PROPERTIES <ctest property> <value> ...]):
# one GoogleTest executable, registered with CTest test by test (discovered
# when ctest runs; in sanitizer builds as one test named like the
# executable). PROPERTIES apply to every registered test (e.g. RUN_SERIAL
# TRUE for a test that needs the machine to itself).
# With LUMERIS_ONLY_LABEL set (the ThreadSanitizer build: "threads"), only
# the tests carrying that label are registered and built by default; the
# others stay defined (EXCLUDE_FROM_ALL) but CTest never sees them, so it
# neither builds nor lists executables the build does not need.
include(GoogleTest)
function(lumeris_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(LUMERIS_ONLY_LABEL)
    set(_labels)
    list(FIND T_PROPERTIES LABELS _at)
    if(_at GREATER_EQUAL 0)
      math(EXPR _at "${_at} + 1")
      list(GET T_PROPERTIES ${_at} _labels)
    endif()
    if(NOT LUMERIS_ONLY_LABEL IN_LIST _labels)
      add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
      target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main lumeris_warnings)
      target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
      return()
    endif()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main lumeris_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  if(LUMERIS_SANITIZER_FLAGS)
    # Sanitizer builds: one CTest test per executable (named like it), which
    # runs all its tests in one process; an instrumented process takes about
    # a second to start, which per test case would cost more than the tests.
    add_test(NAME ${name} COMMAND ${name})
    if(T_PROPERTIES)
      set_tests_properties(${name} PROPERTIES ${T_PROPERTIES})
    endif()
  elseif(T_PROPERTIES)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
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

# lumeris_add_display_test(<name> [LABELS <label>...] [PROPERTIES <ctest property> <value> ...]):
# registers the GoogleTest executable <name> (made by the caller) to run under its own virtual
# X server (xvfb-run), test discovery included. In builds restricted to a label (the
# ThreadSanitizer build) it is one CTest test named like the executable; an executable with
# the label "threads" is part of lumeris_thread_tests (defined by tests/framework).
function(lumeris_add_display_test name)
  cmake_parse_arguments(T "" "" "LABELS;PROPERTIES" ${ARGN})
  find_program(XVFB_RUN xvfb-run REQUIRED)
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${XVFB_RUN};-a;-s;-screen 0 1280x800x24")
  if(LUMERIS_ONLY_LABEL)
    # One process runs every test of the executable, instrumented: a longer timeout.
    add_test(NAME ${name} COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x800x24" $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES ${T_PROPERTIES} LABELS "${T_LABELS}" TIMEOUT 900)
  else()
    if(T_LABELS)
      list(APPEND T_PROPERTIES LABELS "${T_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES ${T_PROPERTIES})
  endif()
  if("threads" IN_LIST T_LABELS)
    add_dependencies(lumeris_thread_tests ${name})
  endif()
endfunction()

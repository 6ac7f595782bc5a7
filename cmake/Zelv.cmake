# Shared helpers for the project's libraries, tests and benchmarks.

# zelv_library(<name> SOURCES ... [PUBLIC_INCLUDE dir...] [DEPS lib...]
#              [PRIVATE_DEPS lib...] [GBK] [STATIC])
# GBK: the library's narrow literals are compiled to code page 936.
function(zelv_library name)
  cmake_parse_arguments(A "GBK;STATIC" "" "SOURCES;PUBLIC_INCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_STATIC)
    add_library(${name} STATIC ${A_SOURCES})
  else()
    add_library(${name} SHARED ${A_SOURCES})
  endif()
  foreach(inc IN LISTS A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${inc}>)
  endforeach()
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  if(A_GBK)
    zelv_gbk(${name})
  endif()
  # A sanitizer build compiles only what its marked suites link.
  if(NOT ZELV_SANITIZER STREQUAL "none")
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endfunction()

# Narrow literals of the target's sources become GBK. GB18030 writes every
# GBK character as the same bytes and, unlike GBK, can also encode the few
# non-GBK literals of the standard headers (<chrono>'s "\u00b5s").
function(zelv_gbk target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=GB18030)
endfunction()

# zelv_strategy_module(<name> SOURCES ... [OUTPUT_DIRECTORY dir] [EXCLUDE_FROM_ALL])
# A strategy module: the shared object <name>.so (no "lib" in front), linked
# with Plotwork, its narrow literals in GBK as the system's texts are, and
# nothing visible but its entry points (ZELV_STRATEGY_EXPORT of
# Plotwork/Strategy/StrategyModuleApi.h). A sanitizer build makes it only
# for the suites that load it.
function(zelv_strategy_module name)
  cmake_parse_arguments(A "EXCLUDE_FROM_ALL" "OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE Plotwork)
  zelv_gbk(${name})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(A_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${A_OUTPUT_DIRECTORY})
  endif()
  if(A_EXCLUDE_FROM_ALL OR NOT ZELV_SANITIZER STREQUAL "none")
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endfunction()

# zelv_test_home(<target>): the test program's user folders (XDG_CONFIG_HOME,
# XDG_STATE_HOME) are a temporary folder of its own (tests/TestHome.cpp),
# never the home of whoever runs it; its simulated broker's default set-up
# is the one in the terminal's program folder. Its temporary folders come
# from tests/TestTemp.h.
function(zelv_test_home target)
  if(NOT TARGET zelv_test_home)
    add_library(zelv_test_home OBJECT ${PROJECT_SOURCE_DIR}/tests/TestHome.cpp)
    target_include_directories(zelv_test_home PUBLIC ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(zelv_test_home PRIVATE
      ZELV_TEST_SIMBROKER_SETUP="${ZELV_TERMINAL_DIR}/simbroker-default.ini")
  endif()
  target_link_libraries(${target} PRIVATE zelv_test_home)
endfunction()

# zelv_test(<name> SOURCES ... LIBS ... [SANITIZE asan tsan] [GBK] [LABELS ...])
# Registers a GoogleTest executable with CTest, run with TZ=CST-8.
# In a sanitizer build only tests marked for that sanitizer are defined.
function(zelv_test name)
  cmake_parse_arguments(A "GBK" "" "SOURCES;LIBS;SANITIZE;LABELS" ${ARGN})
  if(NOT ZELV_SANITIZER STREQUAL "none")
    if(NOT ZELV_SANITIZER IN_LIST A_SANITIZE)
      return()
    endif()
  endif()
  add_executable(${name} ${A_SOURCES})
  # A test's own sources (its fixtures, drivers and checks, not the code
  # under test, which the libraries hold) are optimised less: -O1 with line
  # tables in the default build (a third less time), none in the sanitizer
  # builds, where the instrumented optimiser took most of a test source's
  # time (77 s of one, 44 s without).
  if(ZELV_SANITIZER STREQUAL "none")
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1> $<$<CONFIG:RelWithDebInfo>:-g1>)
  else()
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  zelv_test_home(${name})
  if(A_GBK)
    zelv_gbk(${name})
  endif()
  set(labels ${A_LABELS} ${A_SANITIZE})
  if(NOT labels)
    set(labels unit)
  endif()
  # One label (gtest_discover_tests cannot pass a list); ctest -L matches
  # it as a regular expression, so -L tsan finds "asan-tsan".
  string(REPLACE ";" "-" labels "${labels}")
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "TZ=CST-8" LABELS "${labels}" TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()

# zelv_bench(<name> SOURCES ... LIBS ...): a Google Benchmark executable (not a test).
function(zelv_bench name)
  cmake_parse_arguments(A "GBK" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZELV_BENCH)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark Threads::Threads)
  # Temporary files as the tests make them (tests/TestTemp.h).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(A_GBK)
    zelv_gbk(${name})
  endif()
endfunction()

# zelv_test_dir(PREFIX <p> LIBS ... [GBK]): every *_test.cpp of the current
# folder becomes the test executable <p>_<stem>. A file whose first line reads
# "// zelv-sanitize: asan tsan" also runs in those sanitizer suites.
function(zelv_test_dir)
  cmake_parse_arguments(A "GBK" "PREFIX" "LIBS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(f IN LISTS files)
    get_filename_component(stem ${f} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    file(STRINGS ${f} first LIMIT_COUNT 1)
    set(san "")
    if(first MATCHES "zelv-sanitize:(.*)$")
      string(STRIP "${CMAKE_MATCH_1}" s)
      separate_arguments(san UNIX_COMMAND "${s}")
    endif()
    set(gbk "")
    if(A_GBK)
      set(gbk GBK)
    endif()
    zelv_test(${A_PREFIX}_${stem}_tests SOURCES ${f} LIBS ${A_LIBS} SANITIZE ${san} ${gbk})
  endforeach()
endfunction()

# zelv_bench_dir(PREFIX <p> LIBS ... [GBK]): every *_bench.cpp becomes <p>_<stem>_bench.
function(zelv_bench_dir)
  cmake_parse_arguments(A "GBK" "PREFIX" "LIBS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(f IN LISTS files)
    get_filename_component(stem ${f} NAME_WE)
    string(REGEX REPLACE "_bench$" "" stem ${stem})
    set(gbk "")
    if(A_GBK)
      set(gbk GBK)
    endif()
    zelv_bench(${A_PREFIX}_${stem}_bench SOURCES ${f} LIBS ${A_LIBS} ${gbk})
  endforeach()
endfunction()

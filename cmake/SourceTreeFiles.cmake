# Run as a test: the programs a person runs (the terminal, the example
# program, the resource library and the strategy modules) and the libraries
# of the build they load name no file of the source tree. They read their
# files beside themselves, from the user's folders or from the system, so a
# program folder works away from the tree it was built from.
#
# What does not count: paths under the build folder (run paths, debug
# information), folders, and source files (.c, .cpp, .h ...: the names that
# assertion texts and debug information carry).
#
#   cmake -DZELV_SOURCE_DIR=<tree> -DZELV_BINARY_DIR=<build>
#         -DZELV_PROGRAMS=<program>|... -DZELV_MODULES=<module>|... -P SourceTreeFiles.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" programs "${ZELV_PROGRAMS}")
string(REPLACE "|" ";" modules "${ZELV_MODULES}")
set(missing "")
foreach(f IN LISTS programs modules)
  if(NOT EXISTS "${f}")
    list(APPEND missing "${f}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "not built (build them first):\n  ${text}")
endif()

# The build's libraries the programs and modules load.
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${programs}
  MODULES ${modules}
  RESOLVED_DEPENDENCIES_VAR libraries
  UNRESOLVED_DEPENDENCIES_VAR unresolved
  POST_INCLUDE_REGEXES "^${ZELV_BINARY_DIR}/"
  POST_EXCLUDE_REGEXES ".*")

string(REGEX REPLACE "([][+.*()^$?|\\\\{}])" "\\\\\\1" tree "${ZELV_SOURCE_DIR}")
set(found "")
foreach(f IN LISTS programs modules libraries)
  file(STRINGS "${f}" lines REGEX "${tree}/")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "${tree}/[^:; \t\"'<>]*" paths "${line}")
    foreach(p IN LISTS paths)
      string(FIND "${p}" "${ZELV_BINARY_DIR}/" inBuild)
      if(inBuild EQUAL 0 OR IS_DIRECTORY "${p}" OR NOT EXISTS "${p}")
        continue()
      endif()
      if(p MATCHES "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc|ipp|tcc)$")
        continue()
      endif()
      list(APPEND found "${f}: ${p}")
    endforeach()
  endforeach()
endforeach()
if(found)
  list(REMOVE_DUPLICATES found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "files of the source tree compiled into what the programs run:\n  ${text}")
endif()
list(LENGTH libraries n)
message(STATUS "no file of the source tree in the programs, their modules and their ${n} libraries")

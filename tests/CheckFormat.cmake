# Checks that every C++ source of the project is as the formatter writes it
# (.clang-format at the top). Run as
#   cmake -DSOURCE_DIR=<repository> -DCLANG_FORMAT=<program> -P CheckFormat.cmake
# A file that differs is named with the formatter's first complaint; mend it
# with `clang-format -i FILE`.
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format was not found: install Debian's clang-format package")
endif()
set(folders app bench cli excellon machine model path platform res tests ui)
set(sources "")
foreach(folder ${folders})
  file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  list(APPEND sources ${found})
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${sources}
  RESULT_VARIABLE status ERROR_VARIABLE complaints)
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: (error|warning): [^\n]*" lines "${complaints}")
  list(JOIN lines "\n  " text)
  message(FATAL_ERROR "Files that differ from .clang-format (clang-format -i FILE mends them):\n  ${text}")
endif()
message(STATUS "${count} sources as .clang-format writes them")

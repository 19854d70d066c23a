# Checks that includes point down the layers: no source of a folder includes
# a header of a folder above it. Run as
#   cmake -DSOURCE_DIR=<repository> -P CheckLayers.cmake
# Each rule: a folder, then the folders its files must not include from.
# The core's folders from the bottom up: model/, path/, excellon/, machine/.
set(rules
  "platform|app/ cli/ excellon/ machine/ model/ path/ res/ ui/"
  "model|app/ cli/ excellon/ machine/ path/ platform/qt/ res/ ui/"
  "path|app/ cli/ excellon/ machine/ platform/qt/ res/ ui/"
  "excellon|app/ cli/ machine/ platform/qt/ res/ ui/"
  "machine|app/ cli/ platform/qt/ res/ ui/"
  "res|app/ cli/ excellon/ machine/ model/ path/ ui/"
  "ui|app/ cli/")

set(violations "")
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 forbidden)
  string(REPLACE " " ";" forbidden "${forbidden}")
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      foreach(prefix ${forbidden})
        string(FIND "${header}" "${prefix}" at)
        if(at EQUAL 0)
          file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
          list(APPEND violations "${name} includes ${header}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes that point up the layers:\n  ${text}")
endif()

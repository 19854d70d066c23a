# Checks that includes point down the layers: no source of a folder includes
# a header of a folder above it. Run as
#   cmake -DSOURCE_DIR=<repository> -P CheckLayers.cmake
# Each rule: a folder, then the folders its files must not include from.
# The core's folders from the bottom up: model/, path/, excellon/, machine/.
# The window's code (ui/, app/) and the window layer it is written against
# (platform/window/) know nothing of the layer's two sides, Qt and Win32.
set(window_sides "platform/qt/ platform/win32/")
set(rules
  "platform|app/ cli/ excellon/ machine/ model/ path/ res/ ui/"
  "platform/window|${window_sides}"
  "platform/qt|platform/win32/"
  "platform/win32|platform/qt/"
  "model|app/ cli/ excellon/ machine/ path/ platform/window/ ${window_sides} res/ ui/"
  "path|app/ cli/ excellon/ machine/ platform/window/ ${window_sides} res/ ui/"
  "excellon|app/ cli/ machine/ platform/window/ ${window_sides} res/ ui/"
  "machine|app/ cli/ platform/window/ ${window_sides} res/ ui/"
  "res|app/ cli/ excellon/ machine/ model/ path/ ui/"
  "ui|app/ cli/ ${window_sides}"
  "app|cli/ ${window_sides}")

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

# Nor do they include a header of Qt's, nor the window's code one of the
# Windows API's (the window layer brings those names, WinDefs.h).
set(system_rules
  "ui|<Q <windows <commctrl <commdlg <shellapi"
  "app|<Q <windows <commctrl <commdlg <shellapi"
  "platform/window|<Q")
foreach(rule ${system_rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 forbidden)
  string(REPLACE " " ";" forbidden "${forbidden}")
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^<]*(<[^>]*>).*$" "\\1" header "${line}")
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

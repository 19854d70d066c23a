# Installs the build into a fresh prefix and checks every file it puts there.
# Arguments: BUILD_DIR, SOURCE_DIR, GUI, WORK_DIR.
include(${CMAKE_CURRENT_LIST_DIR}/DesktopFiles.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
pertolan_check_file_list(${WORK_DIR} prefix ${GUI})
if(GUI)
  pertolan_check_desktop_files(${WORK_DIR}/prefix/share ${SOURCE_DIR})
endif()
pertolan_check_manual_pages(${WORK_DIR}/prefix/share ${GUI})
pertolan_check_completion(${WORK_DIR}/prefix/share/bash-completion/completions/pertolan-cli ${WORK_DIR}/completion)

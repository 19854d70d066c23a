# Builds the Debian package, then checks its listing, its dependencies and,
# unpacked into a scratch root, every file it installs.
# Arguments: BUILD_DIR, SOURCE_DIR, CPACK, DPKG_DEB, WORK_DIR.
include(${CMAKE_CURRENT_LIST_DIR}/DesktopFiles.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs ${WORK_DIR}/*.deb)
list(LENGTH debs count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made no single package: ${out}")
endif()

execute_process(COMMAND ${DPKG_DEB} -c ${debs} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
pertolan_expected_files(expected ON)
foreach(f ${expected})
  if(NOT listing MATCHES " \\./usr/${f}\n")
    message(FATAL_ERROR "the package does not list /usr/${f}:\n${listing}")
  endif()
endforeach()

execute_process(COMMAND ${DPKG_DEB} -f ${debs} Package Version Depends Recommends OUTPUT_VARIABLE fields)
foreach(want "Package: pertolan" "Version: 1.0" "libqt6widgets6" "fonts-wine")
  string(FIND "${fields}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package's control fields lack \"${want}\":\n${fields}")
  endif()
endforeach()

execute_process(COMMAND ${DPKG_DEB} -x ${debs} ${WORK_DIR}/root RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed")
endif()
pertolan_check_file_list(${WORK_DIR}/root usr ON)
pertolan_check_desktop_files(${WORK_DIR}/root/usr/share ${SOURCE_DIR})
pertolan_check_manual_pages(${WORK_DIR}/root/usr/share ON)
pertolan_check_completion(${WORK_DIR}/root/usr/share/bash-completion/completions/pertolan-cli ${WORK_DIR}/completion)

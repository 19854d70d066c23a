# Runs the icon script into a scratch folder and checks that the committed
# pictures are exactly what it draws. Arguments: PYTHON, SOURCE_DIR, WORK_DIR.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${PYTHON} -B ${SOURCE_DIR}/res/make_icon.py ${WORK_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_icon.py failed")
endif()
foreach(name pertolan.ico pertolan-windows.ico pertolan-16.png pertolan-32.png pertolan-48.png)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${name} ${SOURCE_DIR}/res/${name}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "res/${name} is not what res/make_icon.py draws; run it and commit the result")
  endif()
endforeach()

# Shared by the install and package checks: the files an install must hold,
# relative to its prefix, and the checks of their contents.

function(pertolan_expected_files out gui)
  set(files bin/pertolan-cli)
  if(gui)
    list(APPEND files
      bin/pertolan
      share/applications/pertolan.desktop
      share/icons/hicolor/16x16/apps/pertolan.png
      share/icons/hicolor/32x32/apps/pertolan.png
      share/icons/hicolor/48x48/apps/pertolan.png
      share/mime/packages/pertolan.xml)
  endif()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Fails unless the files under root/prefix are exactly the expected ones.
function(pertolan_check_file_list root prefix gui)
  pertolan_expected_files(expected ${gui})
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${root}/${prefix} ${root}/${prefix}/*)
  list(SORT found)
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " e "${expected}")
    string(REPLACE ";" "\n  " f "${found}")
    message(FATAL_ERROR "installed files differ\nexpected:\n  ${e}\nfound:\n  ${f}")
  endif()
endfunction()

function(pertolan_require_line file line)
  file(STRINGS ${file} lines)
  list(FIND lines "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} lacks the line \"${line}\"")
  endif()
endfunction()

function(pertolan_require_same installed source)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${installed} ${source} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${installed} is not a copy of ${source}")
  endif()
endfunction()

# Contents of the desktop files under share: the entry opens a file with the
# program, names the icon and the drill type; each icon size is its own picture.
function(pertolan_check_desktop_files share source_dir)
  set(entry ${share}/applications/pertolan.desktop)
  pertolan_require_line(${entry} "Exec=pertolan %f")
  pertolan_require_line(${entry} "Icon=pertolan")
  pertolan_require_line(${entry} "MimeType=application/x-excellon;")
  foreach(px 16 32 48)
    pertolan_require_same(${share}/icons/hicolor/${px}x${px}/apps/pertolan.png
      ${source_dir}/res/pertolan-${px}.png)
  endforeach()
  pertolan_require_same(${share}/mime/packages/pertolan.xml ${source_dir}/res/pertolan-mime.xml)

  find_program(VALIDATE desktop-file-validate)
  if(VALIDATE)
    execute_process(COMMAND ${VALIDATE} ${entry} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
      message(FATAL_ERROR "desktop-file-validate: ${out}")
    endif()
  endif()

  # Build the MIME cache of this share folder alone and read back which
  # type every drill-file pattern now names.
  find_program(UPDATE_MIME update-mime-database)
  if(UPDATE_MIME)
    execute_process(COMMAND ${UPDATE_MIME} ${share}/mime RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "update-mime-database: ${err}")
    endif()
    file(STRINGS ${share}/mime/globs2 globs)
    foreach(pattern *.drl *.drd *.xln *.exc)
      list(FILTER globs INCLUDE REGEX ":application/x-excellon:")
      if(NOT globs MATCHES ":application/x-excellon:\\${pattern}(;|$)")
        message(FATAL_ERROR "the MIME cache does not map ${pattern} to application/x-excellon: ${globs}")
      endif()
    endforeach()
  endif()
endfunction()

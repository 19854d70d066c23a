# Shared by the install and package checks: the files an install must hold,
# relative to its prefix, and the checks of their contents.

function(pertolan_expected_files out gui)
  set(files
    bin/pertolan-cli
    share/bash-completion/completions/pertolan-cli
    share/man/man1/pertolan-cli.1.gz)
  if(gui)
    list(APPEND files
      bin/pertolan
      share/man/man1/pertolan.1.gz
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

# The manual page `name` under share read with man: its NAME line is
# `title`, it holds every word of ARGN, and man and groff say nothing of it.
function(pertolan_check_manual_page share name title)
  execute_process(COMMAND env MANWIDTH=200 LC_ALL=C.UTF-8 man --warnings -E ascii -l ${share}/man/man1/${name}.1.gz
    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "man ${name}.1.gz: ${rc} ${err}")
  endif()
  foreach(want "${title}" ${ARGN})
    string(FIND "${text}" "${want}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the manual page of ${name} lacks \"${want}\":\n${text}")
    endif()
  endforeach()
endfunction()

function(pertolan_check_manual_pages share gui)
  pertolan_check_manual_page(${share} pertolan-cli "pertolan-cli - read, optimise and drill Excellon drill files"
    COMMANDS "pertolan-cli gcode IN [OPTIONS]" "--improve[=SECONDS]" "--toolchange changer|pause" EXAMPLES)
  if(gui)
    pertolan_check_manual_page(${share} pertolan "pertolan - Excellon drill file viewer and drilling-order optimiser"
      "pertolan -- FILE" "--version" "pertolan-cli(1)")
  endif()
endfunction()

# pertolan-cli's bash completion, with the bash-completion package's
# helpers, completes commands, options, the values of options with a few
# words and file names; `work` is a scratch folder.
function(pertolan_check_completion file work)
  set(helpers /usr/share/bash-completion/bash_completion)
  if(NOT EXISTS ${helpers})
    message(FATAL_ERROR "${helpers} is missing: install bash-completion (scripts/setup.sh does)")
  endif()
  file(MAKE_DIRECTORY ${work})
  file(WRITE ${work}/board.drl "M48\nM30\n")
  set(cases
    "in|info"
    "info board.drl --opt|--optimize"
    "optimize board.drl --gre|--greedy"
    "gcode board.drl --toolchange p|pause"
    "info board.drl --units |mm inch"
    "info boa|board.drl")
  foreach(case ${cases})
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 line)
    list(GET parts 1 expected)
    # A line that ends in a blank completes an empty word, which a CMake
    # list cannot pass on: complete.bash reads @EMPTY@ as one.
    string(REGEX REPLACE " $" " @EMPTY@" words "pertolan-cli ${line}")
    string(REPLACE " " ";" words "${words}")
    execute_process(COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/complete.bash ${file} ${words}
      WORKING_DIRECTORY ${work} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(STRIP "${out}" out)
    string(REPLACE "\n" " " got "${out}")
    if(NOT rc EQUAL 0 OR NOT got STREQUAL expected)
      message(FATAL_ERROR "completing 'pertolan-cli ${line}' gave '${got}' (${err}), not '${expected}'")
    endif()
  endforeach()
endfunction()

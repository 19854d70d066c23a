# Manual pages made at build time by help2man from a program's own --help
# and --version, gzipped as Debian wants them and installed into
# share/man/man1. Without help2man (or in a cross build, whose programs do
# not run here) no page is made, and the build says so.
include_guard(GLOBAL)
find_program(PERTOLAN_HELP2MAN help2man)
if(NOT PERTOLAN_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  message(WARNING "help2man not found: no manual pages are made (scripts/setup.sh installs it)")
endif()

# pertolan_man_page(TARGET NAME "one line of what it is" [INCLUDE file] [DEPENDS ...])
function(pertolan_man_page target name summary)
  cmake_parse_arguments(PAGE "" "INCLUDE" "DEPENDS" ${ARGN})
  if(NOT PERTOLAN_HELP2MAN OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${name}.1)
  set(include)
  if(PAGE_INCLUDE)
    set(include --include=${PAGE_INCLUDE})
  endif()
  # help2man writes the page even when the program fails; the page is only
  # gzipped (and so made) when it did not.
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${PERTOLAN_HELP2MAN} --no-info --name=${summary} ${include}
      --output=${page} $<TARGET_FILE:${target}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${target} ${PAGE_INCLUDE} ${PAGE_DEPENDS}
    COMMENT "Making the manual page ${name}(1)"
    VERBATIM)
  add_custom_target(${name}-man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION share/man/man1)
endfunction()

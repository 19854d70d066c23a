# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix
# flavour, whose std::thread is the one the optimiser uses):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# builds pertolan.exe (the window, on Win32) beside pertolan-cli.exe.
# Programs are linked statically, so they run without the compiler's DLLs;
# zlib comes from libz-mingw-w64-dev. CMAKE_CROSSCOMPILING_EMULATOR lets
# CTest run them under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PERTOLAN_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${PERTOLAN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PERTOLAN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PERTOLAN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PERTOLAN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

find_program(PERTOLAN_WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(PERTOLAN_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PERTOLAN_WINE64})
endif()

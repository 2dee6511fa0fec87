# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model); the programs run
# under Wine, so CTest can run the tests on this machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUORVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUORVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUORVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUORVANE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORVANE_MINGW_TRIPLET})
# Prefixes given through CMAKE_PREFIX_PATH (the Qt for Windows) hold Windows packages too.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in, so an executable needs no DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine runs the test programs as scripts/wine-run runs any (it says how and why), in a prefix of
# the build's own.
find_program(QUORVANE_WINE NAMES wine64 wine HINTS /usr/lib/wine)
find_program(QUORVANE_SETARCH NAMES setarch)
if(QUORVANE_WINE)
  if(NOT QUORVANE_SETARCH)
    message(FATAL_ERROR "setarch (util-linux) is needed to run the tests under Wine")
  endif()
  set(QUORVANE_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Wine prefix the tests run in")
  set(QUORVANE_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${QUORVANE_WINEPREFIX}
    QUORVANE_WINE=${QUORVANE_WINE} ${QUORVANE_WINE_RUN})
endif()

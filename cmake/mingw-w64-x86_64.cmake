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

# Wine runs the programs in a prefix of the build's own, without its debug chatter, and without
# address-space randomisation (setarch -R): Debian's Wine loader has no preloader to keep the low
# addresses free that Wine needs, and the kernel puts the loader's heap anywhere in the 1 GiB
# above it, now and then over 0x7ffe0000, where Wine maps the page it shares with every program.
# Such a program then ends before it starts ("failed to map the shared user data", an error
# that WINEDEBUG=-all hides), failing whichever test it was.
find_program(QUORVANE_WINE NAMES wine64 wine HINTS /usr/lib/wine)
find_program(QUORVANE_SETARCH NAMES setarch)
if(QUORVANE_WINE)
  if(NOT QUORVANE_SETARCH)
    message(FATAL_ERROR "setarch (util-linux) is needed to run the tests under Wine")
  endif()
  set(QUORVANE_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Wine prefix the tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${QUORVANE_WINEPREFIX}
    WINEDEBUG=-all ${QUORVANE_SETARCH} -R ${QUORVANE_WINE})
endif()

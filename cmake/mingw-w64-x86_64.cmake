# Cross-builds the Windows programs with Debian's MinGW-w64 (the posix thread model), 64-bit.
#
#   cmake --preset windows        (or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
#
# The programs link the C and C++ runtimes statically, so they need no DLL beside them. Unless
# CMAKE_INSTALL_PREFIX says otherwise, `cmake --install` puts them into a directory of their own in
# the build tree (tavorin-win64/), not into the host's /usr/local.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVORIN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVORIN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVORIN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVORIN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVORIN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# --no-insert-timestamp: the PE header's time stamp is 0 (and so is its checksum the same), so
# that the same sources give the same bytes. --file-alignment=4096: the sections lie in the file at
# page boundaries, as they do in memory, so that a loader can map the image as it stands instead
# of reading every section into memory; under wine that reading (the debugging sections of a
# RelWithDebInfo build included) took about 30 ms of each start.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp -Wl,--file-alignment=4096")

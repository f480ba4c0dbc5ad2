# Runs the cross-built Windows programs under wine: the tests (CROSSCOMPILING_EMULATOR) and
# the end-to-end tests of Tavorin.exe. Each build tree has its own wine prefix, made on first use.
find_program(TAVORIN_WINE wine)
find_program(TAVORIN_WINESERVER wineserver)
if(NOT TAVORIN_WINE OR NOT TAVORIN_WINESERVER)
  message(STATUS "wine not found: the Windows tests cannot run here")
  return()
endif()

set(TAVORIN_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

# The Windows build's tests run under wine on Linux: every test program goes
# through the runner ${CMAKE_BINARY_DIR}/wine-run, which keeps one wine prefix
# in the build tree; its server ends 60 s after the last program, or at once
# with `WINEPREFIX=<build>/wine-prefix wineserver -k`.
find_program(FEROVIA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
find_program(FEROVIA_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NOT FEROVIA_WINE OR NOT FEROVIA_WINESERVER)
  message(WARNING "wine64 not found (Debian: wine64): the Windows tests can be built but not run here")
  return()
endif()
set(FEROVIA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

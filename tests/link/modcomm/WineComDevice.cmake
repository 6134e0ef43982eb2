# The Windows modCOMM tests run through wine-com-device, a Linux program built
# here with the host's compiler: it plays the devices on pseudo-terminals that
# it links as COM ports of the wine prefix (see WineComDevice.cpp).
if(NOT FEROVIA_WINE)
  return()
endif()
find_program(FEROVIA_HOST_CXX NAMES g++ c++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(device_source ${CMAKE_CURRENT_SOURCE_DIR}/modcomm/WineComDevice.cpp)
set(device_program ${CMAKE_CURRENT_BINARY_DIR}/wine-com-device)
add_custom_command(
  OUTPUT ${device_program}
  COMMAND ${FEROVIA_HOST_CXX} -std=c++20 -O1 -Wall -Wextra -o ${device_program} ${device_source} -lutil
  DEPENDS ${device_source}
  COMMENT "Building the Linux device program of the modCOMM tests under wine")
add_custom_target(wine_com_device DEPENDS ${device_program})
# For the programs made after this in the including folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${device_program} ${FEROVIA_WINE_PREFIX} ${CMAKE_BINARY_DIR}/wine-run)

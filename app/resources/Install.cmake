# Installs the program with what it ships: the manual, the layout plan and the
# demo layout in share/ferovia (the program looks for them there, beside its
# bin/ folder), the icons and the desktop entry. Include it from
# app/CMakeLists.txt, after the ferovia target: include(resources/Install.cmake)
include(GNUInstallDirs)
install(TARGETS ferovia RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/aide.html ${CMAKE_CURRENT_LIST_DIR}/plan_reseau.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ferovia)
# The whole demo folder, its sounds, routes and station script too: a new
# layout can start as a copy of it. Not the lock nor the temporaries that a
# program run in the sources' demo (ferovia -C examples/demo) leaves there.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/demo DESTINATION ${CMAKE_INSTALL_DATADIR}/ferovia/examples
        PATTERN ".ferovia.lock" EXCLUDE
        REGEX "\\.ferovia-[A-Za-z0-9]+$" EXCLUDE)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ferovia.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The drawn icon is 64x64; the smaller ones are made from it (never larger).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ferovia.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
foreach(size 48 32 24 16)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/ferovia-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ferovia.png)
endforeach()

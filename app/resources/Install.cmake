# Installs the program with what it ships: the manual and the layout plan
# beside it in share/ferovia (the program looks for them there), the icon and
# the desktop entry. Include it from app/CMakeLists.txt, after the ferovia
# target: include(resources/Install.cmake)
include(GNUInstallDirs)
install(TARGETS ferovia RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/aide.html ${CMAKE_CURRENT_LIST_DIR}/plan_reseau.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ferovia)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ferovia.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ferovia.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)

# The Debian package, made by CPack from the install rules
# (app/resources/Install.cmake): `cpack --config build/CPackConfig.cmake`, or
# scripts/package.sh, gives ferovia_<version>_amd64.deb. Included by the full
# build only (not the Windows core).
include(GNUInstallDirs)
# Debian's two documents of every package: the licence, and the changelog
# compressed as Debian wants it (gzip -9, with no name nor time in the
# header: the same bytes at every build).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                   COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog VERBATIM)
add_custom_target(ferovia_debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ferovia)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME ferovia_${PROJECT_VERSION}_amd64.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "FEROVIA maintainers <maintainers@users.noreply.c-seed-3beff3a0.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "automatic model railway control under DCC")
set(CPACK_PACKAGE_DESCRIPTION
    "FEROVIA runs a model railway automatically under DCC digital control, from
one PC beside an Arduino-based command station on a serial port. It runs
itineraries (up to four recorded routes side by side, one train each, with
steps that last a time, wait for a track detector or loop), records routes
driven from a smartphone handset through the station, exports them into a
spreadsheet workbook, and plays an itinerary in simulated time before it runs
on the layout. Its interface is in French.

The package holds the program, its manual, the default layout plan and a
demo layout to copy (/usr/share/ferovia/examples/demo).")

# The linked libraries' packages, found by dpkg-shlibdeps (the UNO runtime's
# among them: the program links it for the workbook export). What the program
# loads at run time without linking it comes with them on Debian 12: Qt's X11
# platform plugin and its JPEG and GIF readers with libqt6gui6, the SVG ones
# with libqt6svg6, and the sounds go through libqt6multimedia6's own
# PulseAudio client, no plugin. Only a font is added: without one every
# letter is drawn as a box.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# LibreOffice Calc for the workbook export and "Plan_réseau"; Qt's own texts
# (dialog buttons) in French.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libreoffice-calc-nogui | libreoffice-calc, qt6-translations-l10n")

include(CPack)

# The Debian package, made by `cpack` in the build folder (or `make package`).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${Q5_COMMAND}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Velmora")
set(Q5_PACKAGE_MAINTAINER "Velmora <packages@velmora.invalid>" CACHE STRING "Maintainer of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${Q5_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control panel for the Velmora Q5 USB audio interface")
# The long description as dpkg shows it, in lines of at most 80 characters;
# cpack puts the summary in front.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A small desktop panel for the Velmora Q5, a two-input USB audio interface\n"
    "that shows up as a pair of MIDI ports. It finds the interface by itself and\n"
    "keeps the gain knob, the input source buttons and the headphone mute in step\n"
    "with the device, both ways, over short SysEx messages.\n"
    ".\n"
    "While the interface is unplugged its controls are veiled. The panel lives in\n"
    "the system tray, can start at login, and speaks to screen readers.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")

set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps sees only what is linked: the framework opens the X11
# libraries at run time. Without libX11 and libXext no window can be made;
# the others it uses when they are there (cursors, screens, screen saver).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxcursor1, libxinerama1, libxrandr2, libxrender1, libxss1")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The debug information stays in the build folder.
set(CPACK_STRIP_FILES ON)

include(CPack)

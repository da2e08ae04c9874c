# SPDX-License-Identifier: MIT
# The Debian package, from the same install rules as `cmake --install`.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quintaro")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The ${QUINTARO_DISPLAY_NAME} developers")
set(CPACK_PACKAGE_CONTACT "${QUINTARO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dice game on a five by five board")
# Lines kept short: package managers show the extended description as it is written.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "${QUINTARO_DISPLAY_NAME} is a dice game for one player. Each turn two dice are"
  "rolled and their sum is placed on an empty spot of a five by five board;"
  "every row and every column of five values scores as a dice-poker hand."
  "A game lasts twenty-five turns, and the five best scores are kept.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

# One package of every component but `program`, the plain install's copy of the program in
# bin/: the package has its own in games/, and the Debian changelog.
get_cmake_property(CPACK_COMPONENTS_ALL COMPONENTS)
list(REMOVE_ITEM CPACK_COMPONENTS_ALL program)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The Qt libraries and everything else the program links are found from the binary itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows ask for Liberation Sans first, though any sans-serif face serves; Qt's X11
# plugin comes with its libraries, the Wayland one lets a Wayland session run the game natively.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

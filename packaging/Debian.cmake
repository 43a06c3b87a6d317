# The Debian package: `cpack -G DEB` in the build folder makes orvane_<version>_<arch>.deb.
# Its Depends line comes from the libraries the programs actually link, found by
# dpkg-shlibdeps, plus what Qt loads at run time that no linker sees.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watermark a folder of photos by hand with an SVG mark")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Orvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(ORVANE_MAINTAINER "Orvane maintainers <maintainers@orvane.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVANE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window system's platform plugins are loaded, not linked; the typeface of the look is
# found by name through the font database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-inter")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-desktop-portal")
# The synopsis line is the summary above; CPack indents these lines and marks the blank one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvane shows the photos of a folder one after another. On each, the mark is
dragged into place, sized, faded and coloured, and Return writes a stamped copy
with the photo's metadata and colour profile while the next photo comes up.
The originals are never changed.

The package also holds orvane-stamp, which stamps a whole folder from the
command line.")

include(CPack)

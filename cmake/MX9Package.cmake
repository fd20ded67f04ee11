# The Debian package of the whole system (scripts/package): programs, libraries with headers and pkg-config
# files, program-folder files, desktop files and the udev rule, installed below /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vkxmx9)
set(CPACK_PACKAGE_VENDOR "Valmor GmbH")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Measurements of gas-measuring instruments")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "VKXMX9 reads out gas-measuring instruments, keeps their measurements in an SQLite or MySQL database and "
    "lets you review, chart, print and export them; with the device library libDVX, the link-adapter library "
    "and the converter of legacy data.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "MX9 developers <mx9@valmor.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Shared libraries the programs link are found by dpkg-shlibdeps; what Qt loads at run time is named here:
# the database drivers, the platform plugins, Qt's own translations, the mail program's launcher.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-mysql, qt6-qpa-plugins, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
include(CPack)

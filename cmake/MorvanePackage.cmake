# `cpack -G DEB` in the build folder makes morvane_<version>_amd64.deb from the install rules
# (cmake/MorvaneInstall.cmake) under /usr. dpkg-shlibdeps works out the libraries it depends on
# from the binaries themselves; only those JUCE opens at run time, which no binary names, are
# listed here.

set(CPACK_GENERATOR DEB)
# cpack packs what the build made and builds nothing itself, so that the package test never
# rebuilds the tree under the other tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VENDOR "Kalvenholt Audio")
set(CPACK_PACKAGE_CONTACT "Kalvenholt Audio <packages@kalvenholt.audio>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "curve-based dynamics processor plug-ins (VST3, LV2)")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Morvane is a dynamics processor whose static transfer curve you draw: the\n"
    "level going in maps to the level coming out, followed by a smooth dual-release\n"
    "envelope, in stereo or Mid/Side, with 2x to 8x oversampling. It comes as\n"
    "Morvane (mono or stereo, with an optional sidechain) and MorvaneMC (3 to 32\n"
    "channels), each as VST3 and LV2 plug-ins and as a Standalone app, with\n"
    "morvane-render to process audio files offline.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A build set up for one user's folders (~/.vst3, README "Install") makes no package.
set(CPACK_ERROR_ON_ABSOLUTE_INSTALL_DESTINATION ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kalvenholt.audio")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The X11 libraries JUCE's windows load with dlopen.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2")

# A Debian package carries its changelog; this one names the project's version. The date is the
# configure run's, or SOURCE_DATE_EPOCH's where a reproducible build sets it.
string(TIMESTAMP MORVANE_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${CMAKE_BINARY_DIR}/packaging/changelog" @ONLY)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
    COMMAND "${MORVANE_GZIP}" -9 -n -k -f "${CMAKE_BINARY_DIR}/packaging/changelog"
    DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog"
    VERBATIM)
add_custom_target(morvane-changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" DESTINATION ${MORVANE_INSTALL_DOC_DIR})

include(CPack)

# Installation and the Debian package.
#
# The program folder is installed as one unit under <prefix>/lib/velmora: both executables with
# every file that ships beside them, since the program finds those files in the folder of its
# own executable. <prefix>/bin holds relative symbolic links to the two executables; the
# program folder is found through /proc/self/exe, which resolves the link, so a relocated prefix
# keeps working.
if(NOT TARGET velmora OR NOT TARGET velmora-check)
  return()
endif()

include(GNUInstallDirs)

set(VELMORA_INSTALL_PROGRAM_DIR lib/velmora)

install(TARGETS velmora velmora-check RUNTIME DESTINATION ${VELMORA_INSTALL_PROGRAM_DIR})
get_property(velmora_shipped_files GLOBAL PROPERTY VELMORA_SHIPPED_FILES)
install(FILES ${velmora_shipped_files} DESTINATION ${VELMORA_INSTALL_PROGRAM_DIR})

foreach(program velmora velmora-check)
  install(CODE "
    set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin_dir}\")
    file(REMOVE \"\${bin_dir}/${program}\")
    file(CREATE_LINK \"../${VELMORA_INSTALL_PROGRAM_DIR}/${program}\" \"\${bin_dir}/${program}\" SYMBOLIC)
    message(STATUS \"Installing: \${bin_dir}/${program} -> ../${VELMORA_INSTALL_PROGRAM_DIR}/${program}\")
  ")
endforeach()

# The Debian revision: the package's version is <version>-<revision>, and its changelog says so.
set(VELMORA_DEBIAN_REVISION 1)
set(VELMORA_DEBIAN_VERSION ${PROJECT_VERSION}-${VELMORA_DEBIAN_REVISION})
add_subdirectory(${PROJECT_SOURCE_DIR}/packaging ${PROJECT_BINARY_DIR}/packaging)

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELMORA_DEBIAN_REVISION})
set(CPACK_PACKAGE_VENDOR "Velmora developers")
set(CPACK_PACKAGE_CONTACT "Velmora developers <support@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "link checker for local HTML files")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.velmora.example/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora developers <support@velmora.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Each line of the description is indented by one space in the package, and must stay within
# 80 columns there.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Velmora opens a local HTML file and fetches the web address of every link in\n"
  "it. A link counts as broken when nothing comes back, when the fetch fails or\n"
  "runs out of time, or when the returned page says that it was not found. The\n"
  "tags of the broken links are listed in a window, from which a copy of the file\n"
  "without them can be saved. The command velmora-check runs the same check in a\n"
  "terminal.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
# The Qt 6 libraries come from dpkg-shlibdeps; their plugins (platforms, multimedia back ends,
# SVG) ship in the same Debian packages. Qt's own texts in Japanese need its translations.
find_program(VELMORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELMORA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6, libqt6gui6, libqt6widgets6, libqt6network6, libqt6multimedia6, libqt6svg6")
endif()
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${CPACK_DEBIAN_PACKAGE_DEPENDS} qt6-translations-l10n)
# Japanese text needs a CJK font; the event sounds need GStreamer's wave decoder.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-ipafont-gothic, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
include(CPack)

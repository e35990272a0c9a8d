# What `cmake --install` puts under the prefix on Linux, and the .deb that `./dev package` makes
# of it with CPack. The stand-in service and the tests are never installed.
include(GNUInstallDirs)

set(TALVORA_APP_ID "com.talvora.Assistant")
set(TALVORA_HOMEPAGE_URL "https://talvora.example/assistant" CACHE STRING "Homepage in the AppStream metadata and the package")
set(TALVORA_SCREENSHOT_URL "https://talvora.example/assistant/screenshots/quick-responses-tree-en-light.png"
    CACHE STRING "Screenshot in the AppStream metadata (docs/screenshots/quick-responses-tree-en-light.png, published)")
set(TALVORA_RELEASE_DATE "2026-12-16" CACHE STRING "Release date of this version (YYYY-MM-DD)")
set(TALVORA_PACKAGE_CONTACT "Talvora <support@talvora.example>" CACHE STRING "Maintainer of the .deb")

set(_linux "${PROJECT_SOURCE_DIR}/packaging/linux")

install(TARGETS talvora-assistant RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${_linux}/${TALVORA_APP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file("${_linux}/${TALVORA_APP_ID}.metainfo.xml.in"
               "${CMAKE_BINARY_DIR}/packaging/${TALVORA_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${TALVORA_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES "${_linux}/icons/${TALVORA_APP_ID}.svg"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES "${_linux}/icons/${size}x${size}/${TALVORA_APP_ID}.png"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian's documentation files: the copyright (with the emoji font's statement) and the
# changelog, compressed as policy asks.
set(_doc "${CMAKE_INSTALL_DATADIR}/doc/talvora-assistant")
install(FILES "${_linux}/copyright" "${PROJECT_SOURCE_DIR}/assets/fonts/NotoColorEmoji.copyright"
        DESTINATION ${_doc})
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  set(_gzipped)
  foreach(file changelog talvora-assistant.1)
    add_custom_command(
      OUTPUT "${CMAKE_BINARY_DIR}/packaging/${file}.gz"
      COMMAND ${GZIP_PROGRAM} -9nc "${_linux}/${file}" > "${CMAKE_BINARY_DIR}/packaging/${file}.gz"
      DEPENDS "${_linux}/${file}"
      VERBATIM)
    list(APPEND _gzipped "${CMAKE_BINARY_DIR}/packaging/${file}.gz")
  endforeach()
  add_custom_target(talvora_package_docs ALL DEPENDS ${_gzipped})
  install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" DESTINATION ${_doc})
  install(FILES "${CMAKE_BINARY_DIR}/packaging/talvora-assistant.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME "talvora-assistant")
set(CPACK_PACKAGE_VENDOR "Talvora")
set(CPACK_PACKAGE_CONTACT "${TALVORA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "quick responses of the Talvora service, one key chord away")
set(CPACK_PACKAGE_DESCRIPTION
    "A small always-on-top window for operators of the Talvora messaging service.\n"
    "It comes up with Left Shift then Space or from its tray icon, shows the\n"
    "company's library of quick responses as a tree and as a search list, and\n"
    "copies a response to the clipboard with a click. Library edits made in the\n"
    "web cabinet arrive live.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TALVORA_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The tray and the stored sign-in want a tray host and a Secret Service; neither is required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
include(CPack)

# Lays out an installed Quorvane for Linux desktops:
#   lib/quorvane/quorvane                     the program
#   lib/quorvane/ffmpeg/bin/{ffmpeg,ffprobe}  links to the system's tools
#   bin/quorvane                              a link to the program
#   share/applications/quorvane.desktop       the menu entry
#   share/icons/hicolor/...                   the icon
# and packs it as a .deb with `cpack -G DEB`.
include(GNUInstallDirs)
set(program_dir lib/quorvane)
install(TARGETS quorvane RUNTIME DESTINATION ${program_dir})

# Links are made in the staging tree, pointing where the files will be once installed.
install(CODE "
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(MAKE_DIRECTORY \"\${root}/${program_dir}/ffmpeg/bin\" \"\${root}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"${QUORVANE_SYSTEM_FFMPEG}\" \"\${root}/${program_dir}/ffmpeg/bin/ffmpeg\" SYMBOLIC)
    file(CREATE_LINK \"${QUORVANE_SYSTEM_FFPROBE}\" \"\${root}/${program_dir}/ffmpeg/bin/ffprobe\" SYMBOLIC)
    file(CREATE_LINK \"../${program_dir}/quorvane\" \"\${root}/${CMAKE_INSTALL_BINDIR}/quorvane\" SYMBOLIC)
")
install(FILES ${PROJECT_SOURCE_DIR}/resources/quorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quorvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quorvane.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvane <feedback@quorvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Batch video converter to standard MP4 (H.264 + AAC)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The Qt libraries it links come from the shared-library scan; the tools it runs, the
# platform plugin Qt loads and Qt's own Chinese texts are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, qt6-qpa-plugins, qt6-translations-l10n")
include(CPack)

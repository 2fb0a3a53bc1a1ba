# What "cmake --install" puts under the prefix, and the Debian package that
# "cpack -G DEB" makes of the same files.
include(GNUInstallDirs)
# Installing and packaging take what the build made; they never start a build
# of every target (tests and benchmarks included) themselves.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS cadence RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The alias, a relative link beside the program.
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/cadence-export DESTINATION ${CMAKE_INSTALL_BINDIR})
configure_file(doc/cadence.1.in ${CMAKE_BINARY_DIR}/doc/cadence.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/doc/cadence.1 doc/cadence-export.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads a command's completion from a file named after it.
install(FILES completion/cadence.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME cadence)
install(FILES completion/cadence.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME cadence-export)
# The bundled production; "cadence new" copies its stub library (engine/main/).
install(DIRECTORY production/ DESTINATION ${CMAKE_INSTALL_DATADIR}/cadence/production)

set(CPACK_PACKAGE_NAME cadence)
set(CPACK_PACKAGE_VENDOR "The Cadence developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Real-time demo player, previewer and off-line renderer")
set(CPACK_PACKAGE_DESCRIPTION
    "Cadence plays an audiovisual production (a JSON node-graph document, its music
and GLSL shader stubs) in sync with its music through OpenGL 4.3, previews it
while it is authored, and renders its frames to PNG files or a video without a
display. The bundled production is installed under /usr/share/cadence/production.")
set(CPACK_PACKAGE_CONTACT "Cadence developers <cadence@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The shared libraries the program links, found by dpkg-shlibdeps (Assimp,
# meshoptimizer, aubio and libjpeg-turbo for "cadence import" and "new" among
# them), and those opened at run time, which it cannot see: libepoxy and SDL
# open OpenGL and EGL themselves, and Mesa's drivers render where there is no GPU. ffmpeg is run as
# a program for videos only.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libgl1, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
include(CPack)

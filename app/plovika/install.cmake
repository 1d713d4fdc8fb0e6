# The launcher, in the build folder beside PLOVIKA.EXE (what ./run starts) and for the
# installed tree, and the install rules: the launcher and plovika-play in bin/, PLOVIKA.EXE in
# its own folder under libexec/, the README, the licence and the screenshots under the docs.
include(GNUInstallDirs)
set(launcher_in ${CMAKE_SOURCE_DIR}/app/plovika/plovika.in)

set(PLOVIKA_EXE_DIR .)
set(PLOVIKA_DEFAULT_OUT "\"${CMAKE_BINARY_DIR}/out\"")
configure_file(${launcher_in} ${CMAKE_BINARY_DIR}/plovika @ONLY)

set(exe_dir ${CMAKE_INSTALL_LIBEXECDIR}/plovika)
file(RELATIVE_PATH PLOVIKA_EXE_DIR /${CMAKE_INSTALL_BINDIR} /${exe_dir})
set(PLOVIKA_DEFAULT_OUT "\"\$PWD/plovika-out\"")
configure_file(${launcher_in} ${CMAKE_BINARY_DIR}/install/plovika @ONLY)

install(PROGRAMS ${CMAKE_BINARY_DIR}/install/plovika DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS plovika-play RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/PLOVIKA.EXE DESTINATION ${exe_dir})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.png")

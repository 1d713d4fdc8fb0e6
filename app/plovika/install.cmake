# The launcher, in the build folder beside PLOVIKA.EXE (what ./run starts) and for the
# installed tree, and the install rules: the launcher and plovika-play in bin/, PLOVIKA.EXE in
# its own folder under libexec/, the README, the licence and the screenshots under the docs,
# the manual pages and the player's bash completion.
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

# The manual pages, with the project's version, and the player's bash completion.
foreach(page app/plovika-play/plovika-play.1 app/plovika/plovika.6)
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[0-9]+$" section ${name})
  configure_file(${CMAKE_SOURCE_DIR}/${page}.in ${CMAKE_BINARY_DIR}/man/${name} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${name} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/app/plovika-play/plovika-play.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME plovika-play)

# What a user of the programs gets: the man pages, the shell completions, the
# programs stripped, and a Debian package of all that (cpack -G DEB).

install(FILES ${PROJECT_SOURCE_DIR}/docs/grilex.1 ${PROJECT_SOURCE_DIR}/docs/Basic_Grilex_Solver.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
set(completions ${PROJECT_SOURCE_DIR}/data/completions)
install(FILES ${completions}/grilex.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME grilex COMPONENT runtime)
install(FILES ${completions}/_grilex DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
  COMPONENT runtime)
install(FILES ${completions}/grilex.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
  COMPONENT runtime)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME grilex)
set(CPACK_PACKAGE_VENDOR "Grilex maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find every word hidden in a board of letter cells")
set(CPACK_PACKAGE_DESCRIPTION
  "grilex finds every dictionary word traced through touching cells of a\n"
  "letter board of any shape up to 64 cells, checks the words a player\n"
  "claims, solves many boards on all cores, draws random boards and compiles\n"
  "word lists. Basic_Grilex_Solver solves one built-in 4x4 board. An English\n"
  "word list is included; the lists in /usr/share/dict can be named with -d.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The library and its headers are for developers, who install from the tree.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};runtime;/")
set(CPACK_STRIP_FILES ON)
set(GRILEX_PACKAGE_MAINTAINER "Grilex maintainers <maintainers@users.noreply.c-seed-8f2579ab.example>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GRILEX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wamerican | wordlist, bash-completion")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(GRILEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(GRILEX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)

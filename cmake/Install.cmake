# Where `cmake --install build --prefix P` puts tickwave, and the Debian
# package of the same rules (cpack -G DEB in build/).
#   P/bin/tickwave
#   P/lib/tickwave/tickwave_film.so   found from the program as
#                                     ../lib/tickwave/, loaded only when it
#                                     is as trusted as the program (0644)
#   P/share/man/man1/tickwave.1, the bash and zsh completions
#   P/share/tickwave/TICKWAVE.EXE and README.md
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(tw_read_only OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(TARGETS tickwave RUNTIME DESTINATION bin)
install(TARGETS tickwave_film LIBRARY DESTINATION lib/tickwave PERMISSIONS ${tw_read_only})
install(FILES ${TICKWAVE_HOST_DOCS_DIR}/tickwave.1 DESTINATION share/man/man1)
install(FILES ${TICKWAVE_HOST_DOCS_DIR}/tickwave.bash DESTINATION share/bash-completion/completions
        RENAME tickwave)
install(FILES ${TICKWAVE_HOST_DOCS_DIR}/_tickwave DESTINATION share/zsh/vendor-completions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/tickwave)
if(TICKWAVE_DOS)
  install(FILES ${TICKWAVE_DOS_OUTPUT_DIR}/TICKWAVE.EXE DESTINATION share/tickwave)
endif()

# The Debian package: tickwave_VERSION_ARCH.deb, its dependencies found by
# dpkg-shlibdeps (Debian's dpkg-dev) from the libraries the program and the
# film module link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tickwave)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "types a text file onto a simulated PC text screen, with speaker clicks")
set(CPACK_PACKAGE_CONTACT "Tickwave developers <tickwave@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary is the first line; the rest follows it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tickwave types a text file onto a PC text screen one byte at a time, with a
speaker click per byte, on a small simulated PC in the terminal, and comes
with the same program for real DOS (share/tickwave/TICKWAVE.EXE).")
include(CPack)

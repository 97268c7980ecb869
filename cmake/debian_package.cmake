# What `cmake --install` puts in place, and the Debian package that the `package` target makes
# of it in the build folder (morax_<version>_amd64.deb).
include(GNUInstallDirs)
install(TARGETS morax RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/morax.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morax)
set(CPACK_PACKAGE_CONTACT "MORAX-projektet <morax@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes an extract for the ORTREG register out of a GEDCOM file")
set(CPACK_PACKAGE_DESCRIPTION
    "For every dated event of a person and of every married couple the extract gets one line\nper known surname: surname, place, year and member number, in code page 437. Everything\nthe program skips goes to GED.LOG.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The Depends line is what dpkg-shlibdeps finds the binary linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

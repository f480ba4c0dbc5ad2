# What `cmake --install` puts where, and the packages that CPack makes of it.
#
#   Linux:    bin/tavorin-cli, share/man/man1/tavorin-cli.1, and share/doc/tavorin/ with
#             README.md, formats.md and the example project (examples/); the Debian package
#             tavorin-cli (cpack --preset release, from the release preset's build).
#   Windows:  Tavorin.exe, tavorin-cli.exe, README.txt, formats.md and examples/ in the prefix's
#             root; the zip tavorin-VERSION-win64.zip (cpack --preset windows).
#
# The packages land in BUILD_DIR/packages; scripts/release.sh collects them in dist/.

# The documents' directory is named after the program, not after the CMake project (unless
# -DCMAKE_INSTALL_DOCDIR says otherwise).
if(NOT CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR share/doc/tavorin)
endif()
include(GNUInstallDirs)

set(TAVORIN_EXAMPLE_FILES
  ${PROJECT_SOURCE_DIR}/examples/DEVICE.DRV
  ${PROJECT_SOURCE_DIR}/examples/TAGNAME.CSV
  ${PROJECT_SOURCE_DIR}/examples/TAGNAME.DB
)

if(WIN32)
  install(TARGETS tavorin-cli Tavorin RUNTIME DESTINATION .)
  # The README as a text file that Notepad opens as it is: UTF-8 with a byte-order mark, CR LF.
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(REPLACE "\n" "\r\n" readme "${readme}")
  string(ASCII 239 187 191 utf8_mark)
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${utf8_mark}${readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_SOURCE_DIR}/docs/formats.md
          DESTINATION .)
  install(FILES ${TAVORIN_EXAMPLE_FILES} DESTINATION examples)
else()
  install(TARGETS tavorin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual page names the installed documents and carries the version.
  set(TAVORIN_VERSION ${PROJECT_VERSION})
  set(TAVORIN_DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})
  configure_file(${PROJECT_SOURCE_DIR}/docs/tavorin-cli.1.in tavorin-cli.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/tavorin-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/formats.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${TAVORIN_EXAMPLE_FILES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

set(CPACK_PACKAGE_NAME tavorin)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert a project's tag database TAGNAME.DB to TAGNAME.CSV and back")
set(CPACK_PACKAGE_CONTACT "Tavorin developers")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME tavorin-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME tavorin-${PROJECT_VERSION}-win32)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME tavorin-cli)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries that the program links, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The long description, below the summary line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "tavorin-cli converts the tag database of a project of the HMI/SCADA package,
TAGNAME.DB, to TAGNAME.CSV, which an engineer edits in a spreadsheet such as
LibreOffice Calc or Excel, and converts the edited CSV back into the
database. Every text in the files is GBK (code page 936); the CSV can also be
written as UTF-8 for Excel.
.
The package holds the console program, its manual page, the description of
the file formats and an example project.")
endif()
include(CPack)

# What `cmake --install` puts where, and the packages that CPack makes of it.
#
#   Linux:    bin/tavorin-cli, share/man/man1/tavorin-cli.1.gz, and share/doc/tavorin-cli/ with
#             README.md, formats.md, the example project (examples/), copyright and changelog.gz;
#             the Debian package tavorin-cli (cpack --preset release, from the release preset's
#             build).
#   Windows:  Tavorin.exe, tavorin-cli.exe, README.txt, formats.txt, LICENSE.txt,
#             third-party-notices.txt and examples/ in the prefix's root (by default a directory
#             of its own in the build tree); scripts/release.sh zips them.
#
# The packages land in BUILD_DIR/packages; scripts/release.sh collects them in dist/.

# The documents' directory is named after the program and its package, not after the CMake
# project (unless -DCMAKE_INSTALL_DOCDIR says otherwise).
if(NOT CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR share/doc/tavorin-cli)
endif()
include(GNUInstallDirs)

# Who answers for the Debian package: its Maintainer field and the changelog's signature.
set(TAVORIN_PACKAGE_MAINTAINER "Tavorin developers <developers@tavorin.invalid>"
    CACHE STRING "The maintainer of the Debian package, as \"Name <address>\"")

set(TAVORIN_EXAMPLE_FILES
  ${PROJECT_SOURCE_DIR}/examples/DEVICE.DRV
  ${PROJECT_SOURCE_DIR}/examples/TAGNAME.CSV
  ${PROJECT_SOURCE_DIR}/examples/TAGNAME.DB
)

# tavorin_windows_text(SOURCE NAME): SOURCE as the text file NAME of the build tree, which
# Notepad opens as it is: UTF-8 with a byte-order mark, CR LF.
function(tavorin_windows_text source name)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  string(ASCII 239 187 191 utf8_mark)
  file(WRITE ${PROJECT_BINARY_DIR}/${name} "${utf8_mark}${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

if(WIN32)
  install(TARGETS tavorin-cli Tavorin RUNTIME DESTINATION .)
  tavorin_windows_text(${PROJECT_SOURCE_DIR}/docs/windows-readme.txt README.txt)
  tavorin_windows_text(${PROJECT_SOURCE_DIR}/docs/formats.md formats.txt)
  tavorin_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
  tavorin_windows_text(${PROJECT_SOURCE_DIR}/docs/third-party-notices.txt third-party-notices.txt)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/formats.txt
                ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/third-party-notices.txt
          DESTINATION .)
  install(FILES ${TAVORIN_EXAMPLE_FILES} DESTINATION examples)
else()
  install(TARGETS tavorin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual page as the tests read it, naming the documents of the configured prefix.
  set(TAVORIN_VERSION ${PROJECT_VERSION})
  set(TAVORIN_DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})
  configure_file(${PROJECT_SOURCE_DIR}/docs/tavorin-cli.1.in tavorin-cli.1 @ONLY)
  # The Debian changelog and copyright file, which the package's documents must hold.
  string(TIMESTAMP TAVORIN_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-changelog.in changelog @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-copyright.in copyright @ONLY)
  # At install time the manual page is made again for the prefix it is installed into (cmake
  # --install --prefix, or the package's /usr), and it and the changelog are compressed as
  # Debian wants them: gzip -9 without a name or a time stamp, the same bytes every time.
  find_program(TAVORIN_GZIP gzip REQUIRED)
  install(CODE "
    set(TAVORIN_VERSION \"${PROJECT_VERSION}\")
    set(TAVORIN_DOC_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/docs/tavorin-cli.1.in\"
                   \"${PROJECT_BINARY_DIR}/install/tavorin-cli.1\" @ONLY)
    file(COPY_FILE \"${PROJECT_BINARY_DIR}/changelog\" \"${PROJECT_BINARY_DIR}/install/changelog\")
    foreach(name tavorin-cli.1 changelog)
      execute_process(COMMAND \"${TAVORIN_GZIP}\" -9nf \"${PROJECT_BINARY_DIR}/install/\${name}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  ")
  install(FILES ${PROJECT_BINARY_DIR}/install/tavorin-cli.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/formats.md
                ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/install/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${TAVORIN_EXAMPLE_FILES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

set(CPACK_PACKAGE_NAME tavorin)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert a project's tag database TAGNAME.DB to TAGNAME.CSV and back")
set(CPACK_PACKAGE_CONTACT "${TAVORIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "${TAVORIN_AUTHORS}")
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

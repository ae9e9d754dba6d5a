# `make package`: one Debian package holding both programs, their manual pages, the README and
# the copyright file, built by CPack from what `cmake --install` puts in place. What Debian asks
# beyond a plain install (compressed manual pages, the changelog) is done to CPack's staging
# copy only, by package_stage.cmake, so an install into a prefix keeps the pages as they are.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Korva developers <dev@korva.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "loan calculator for the text console, in two editions")
# Each line of the long description as it appears in the package, within 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Korva computes, to the cent, level-payment loans with monthly or weekly"
  "payments, daily simple-interest notes, and notes repaid by a fixed principal"
  "each month or each week, with their summaries, complete schedules and the"
  "rows and totals of a range of payments, on an 80 by 25 text screen."
  ""
  "The plain edition, korva, draws its own screens. The screen edition,"
  "korvascr, paints stored screens, takes rates as percentages too, solves a"
  "loan from its payment, dates its schedules, and can also write a report to"
  "a file. Reports go to the screen or to the default printer through lp.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs need, as dpkg-shlibdeps finds them in the binaries: none when they
# are linked statically, as they are by default (KORVA_STATIC); the terminal descriptions they
# read are those of ncurses-base, which every Debian system has.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# lp is used when it is there; without it a report is shown on the screen instead.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_stage.cmake)
# For that script, which runs inside CPack and sees only CPACK_ variables. lintian's overrides
# say why the programs are static; they go in only when they are.
set(CPACK_KORVA_CHANGELOG ${PROJECT_SOURCE_DIR}/cmake/changelog)
if(KORVA_LINKED_STATICALLY)
  set(CPACK_KORVA_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides)
endif()
include(CPack)

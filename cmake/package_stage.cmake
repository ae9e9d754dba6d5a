# Run by CPack on its staging copy of the install, just before the Debian package is made:
# the manual pages compressed as Debian keeps them (gzip at its best, with no name or time in
# the header, so the same sources give the same package), and the package's changelog, whose
# newest entry must be of the version being packaged; and lintian's overrides, where the build
# gives them.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

file(GLOB pages "${root}/share/man/man*/*.[1-9]")
if(NOT pages)
  message(FATAL_ERROR "no manual page under ${root}/share/man")
endif()
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${page}: ${failed}")
  endif()
endforeach()

file(STRINGS "${CPACK_KORVA_CHANGELOG}" newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "${CPACK_KORVA_CHANGELOG} begins with \"${newest}\", "
                      "not an entry for ${CPACK_PACKAGE_NAME} ${CPACK_PACKAGE_VERSION}")
endif()
set(docdir "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(COPY_FILE "${CPACK_KORVA_CHANGELOG}" "${docdir}/changelog")
execute_process(COMMAND gzip -9nf "${docdir}/changelog" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip ${docdir}/changelog: ${failed}")
endif()

if(CPACK_KORVA_LINTIAN_OVERRIDES)
  file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
  file(COPY_FILE "${CPACK_KORVA_LINTIAN_OVERRIDES}"
       "${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
endif()

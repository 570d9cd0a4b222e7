# Read by CPack once for each generator (CPACK_PROJECT_CONFIG_FILE). The Linux .tar.gz and the
# RPM package hold the fully static program (component static_program, which no plain install
# installs) in place of the dynamically linked one (component program), beside the documents
# and the chgextract-tpr script; the Debian package, a plain install of every component but that
# one, keeps the dynamically linked program.
if(CPACK_GENERATOR MATCHES "^(TGZ|RPM)$" AND CPACK_CHG_STATIC_PROGRAM)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_RPM_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL static_program Unspecified)
  if(CPACK_GENERATOR STREQUAL "TGZ")
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  endif()
endif()

# Settings that differ between the archives and the Debian packages.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  # One package per group; no debug information in any.
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  set(CPACK_COMPONENTS_ALL module docs debmodule devel debdevel example debexample)
  set(CPACK_COMPONENT_MODULE_GROUP deb_module)
  set(CPACK_COMPONENT_DOCS_GROUP deb_module)
  set(CPACK_COMPONENT_DEVEL_GROUP deb_devel)
  set(CPACK_COMPONENT_EXAMPLE_GROUP deb_example)
endif()

# Run by cpack after it has installed the files into its staging folder:
# moves the zsh completion to where Debian's zsh looks for packaged ones
# (site-functions is left to the local administrator there).
set(share "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/zsh")
if(EXISTS "${share}/site-functions/_qry")
  file(MAKE_DIRECTORY "${share}/vendor-completions")
  file(RENAME "${share}/site-functions/_qry" "${share}/vendor-completions/_qry")
  file(REMOVE_RECURSE "${share}/site-functions")
endif()

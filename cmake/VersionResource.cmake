# menu_version_resource(TARGET FILE_NAME DESCRIPTION): a Windows version resource for TARGET, so
# that the file's properties show the project's version, the file's own name and what it is.
function(menu_version_resource target file_name description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(MENU_RC_FILE_TYPE "VFT_APP")
  else()
    set(MENU_RC_FILE_TYPE "VFT_DLL")
  endif()
  set(MENU_RC_FILE_NAME ${file_name})
  set(MENU_RC_DESCRIPTION ${description})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
endfunction()

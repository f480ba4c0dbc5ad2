# The version of the programs and the packages is the one of project(VERSION) in the top-level
# CMakeLists.txt. The programs read it from app/version.h (src/app/version.h.in); the
# Windows programs also carry it in a version resource made here.
enable_language(RC)

# tavorin_version_resource(TARGET DESCRIPTION): adds a version resource to the program TARGET
# (FileDescription DESCRIPTION, ProductName Tavorin, the file and product version).
function(tavorin_version_resource target description)
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(TAVORIN_RC_INTERNAL_NAME ${output_name})
  set(TAVORIN_RC_FILE_NAME ${output_name}${CMAKE_EXECUTABLE_SUFFIX})
  set(TAVORIN_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  target_link_libraries(${target} PRIVATE tavorin_version)
endfunction()

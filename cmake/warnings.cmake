# The warnings of the project's own code, and only there: what the build brings in from
# elsewhere (GoogleTest) compiles with the flags its authors chose, so that a warning a newer
# compiler finds in it cannot fail the build.
#
# The top-level CMakeLists.txt calls tavorin_warnings_as_errors() after every add_subdirectory():
# each target defined in a directory of this source tree then gets the options below, and a new
# target gets them without asking. The options reach C++ sources only (never the resource compiler).
if(MSVC)
  set(TAVORIN_WARNING_OPTIONS /W4 /utf-8 /permissive-)
else()
  set(TAVORIN_WARNING_OPTIONS -Wall -Wextra -Wpedantic)
endif()
# Warnings fail the build where the build asks for it: the presets and CI do, a plain configure
# does not, so that a packager's newer compiler with a new warning still builds. It is CMake's
# own COMPILE_WARNING_AS_ERROR, so `cmake --compile-no-warning-as-error` turns it off again.
option(TAVORIN_WARNINGS_AS_ERRORS "Make the warnings of the project's own code errors" OFF)

function(tavorin_warnings_as_errors)
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        target_compile_options(${target}
                               PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${TAVORIN_WARNING_OPTIONS}>")
        set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR
                                                   ${TAVORIN_WARNINGS_AS_ERRORS})
      endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subdirectory} NORMALIZE ours)
      cmake_path(IS_PREFIX TAVORIN_GTEST_SOURCE_DIR ${subdirectory} NORMALIZE brought_in)
      if(ours AND NOT brought_in)
        list(APPEND pending ${subdirectory})
      endif()
    endforeach()
  endwhile()
endfunction()

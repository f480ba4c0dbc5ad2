# Warnings are errors in the project's own code, and only there: what the build brings in from
# elsewhere (GoogleTest) compiles with the flags its authors chose, so that a warning a newer
# compiler finds in it cannot fail the build.
#
# The top-level CMakeLists.txt calls tavorin_warnings_as_errors() after every add_subdirectory():
# each target defined in a directory of this source tree then gets the options below, and a new
# target gets them without asking. The options reach C++ sources only (never the resource compiler).
if(MSVC)
  set(TAVORIN_WARNING_OPTIONS /W4 /WX /utf-8 /permissive-)
else()
  set(TAVORIN_WARNING_OPTIONS -Wall -Wextra -Wpedantic -Werror)
endif()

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

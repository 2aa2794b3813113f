# Warning and sanitizer flags shared by every target of the project.
add_library(lrit_options INTERFACE)
target_compile_options(lrit_options INTERFACE -Wall -Wextra)
if(LRIT_WERROR)
  target_compile_options(lrit_options INTERFACE -Werror)
endif()
if(LRIT_SANITIZE)
  target_compile_options(lrit_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(lrit_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(lrit_options INTERFACE ${PROJECT_SOURCE_DIR})

# lrit_add_library(NAME DIR): NAME_internal (static, tests link it) and NAME
# (shared, exports only what is marked with the library's API macro), both
# built from the same objects.
function(lrit_add_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name}_objects OBJECT ${sources})
  set_target_properties(${name}_objects PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_definitions(${name}_objects PUBLIC ${name}_BUILDING)
  target_link_libraries(${name}_objects PUBLIC lrit_options)

  add_library(${name}_internal STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name}_internal PUBLIC lrit_options)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  # The project's flags and source-tree includes belong to the build only;
  # an installed library offers its public header under include/.
  target_link_libraries(${name} PUBLIC $<BUILD_INTERFACE:lrit_options>)
  target_include_directories(${name} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endfunction()

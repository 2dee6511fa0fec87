# Warnings and sanitizers as INTERFACE targets: every target links them, nothing is set globally.
add_library(quorvane_warnings INTERFACE)
if(MSVC)
  target_compile_options(quorvane_warnings INTERFACE /W4 $<$<BOOL:${QUORVANE_WERROR}>:/WX>)
else()
  target_compile_options(quorvane_warnings INTERFACE -Wall -Wextra -Wpedantic
    $<$<BOOL:${QUORVANE_WERROR}>:-Werror>)
endif()

if(QUORVANE_SANITIZE AND QUORVANE_TSAN)
  message(FATAL_ERROR "QUORVANE_SANITIZE and QUORVANE_TSAN cannot be combined")
endif()

add_library(quorvane_sanitizers INTERFACE)
if(QUORVANE_SANITIZE)
  target_compile_options(quorvane_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(quorvane_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
if(QUORVANE_TSAN)
  target_compile_options(quorvane_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(quorvane_sanitizers INTERFACE -fsanitize=thread)
endif()

# One call per core library: its sources, its public dependencies.
function(quorvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} quorvane_warnings quorvane_sanitizers)
endfunction()

# Japanese texts used by portable code live in "*.ja.txt" tables beside the
# code (UTF-8). Each becomes a header of code page 932 byte strings under
# ${CMAKE_BINARY_DIR}/generated, included as "<folder>/<Name>Texts.h".
# A version manager's shim in front of python3 costs more than half a second
# a call, and a build makes a hundred headers: the system's own interpreter
# goes first where there is one.
if(NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(velmora_cp932_header table out_var)
  get_filename_component(folder ${table} DIRECTORY)
  get_filename_component(folder ${folder} NAME)
  get_filename_component(name ${table} NAME)
  string(REGEX REPLACE "\\.ja\\.txt$" "" name ${name})
  set(header ${CMAKE_BINARY_DIR}/generated/${folder}/${name}Texts.h)
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/${folder}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/cp932_texts.py ${table} ${header}
    DEPENDS ${table} ${PROJECT_SOURCE_DIR}/scripts/cp932_texts.py
    COMMENT "Code page 932 texts of ${folder}/${name}")
  set(${out_var} ${header} PARENT_SCOPE)
endfunction()

# Adds the headers of every table found under the given root (default src/).
function(velmora_add_cp932_texts target)
  set(root ${PROJECT_SOURCE_DIR}/src)
  if(ARGC GREATER 1)
    set(root ${ARGV1})
  endif()
  file(GLOB_RECURSE tables CONFIGURE_DEPENDS ${root}/*.ja.txt)
  foreach(table IN LISTS tables)
    velmora_cp932_header(${table} header)
    target_sources(${target} PRIVATE ${header})
  endforeach()
endfunction()

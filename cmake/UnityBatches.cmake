# Compiles a target's C++ files a batch at a time, one compiler run per
# batch: the headers every file includes (the standard library's, windows.h,
# the test framework's) are then parsed once a batch instead of once a file,
# which is most of a file's compile time. Names in a file's anonymous
# namespace must then differ from those of the other files of its batch.
# A batch holds files of one folder, whose headers seldom clash; the
# Windows files batch apart from the portable ones, whose names windows.h's
# macros (IN, OUT, far) would take. The files named after the batch size
# compile alone (paths relative to the target's source folder).
#   velmora_compile_in_batches(<target> <files per batch> [files apart...])
function(velmora_compile_in_batches target size)
  set(apart ${ARGN})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE absolute)
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${absolute})
    if(relative IN_LIST apart)
      continue()
    endif()
    cmake_path(GET relative PARENT_PATH folder)
    string(MAKE_C_IDENTIFIER "${folder}" kind)
    if(source MATCHES "_win(_test)?\\.cpp$")
      string(APPEND kind _win)
    endif()
    if(NOT DEFINED ${kind}_files)
      set(${kind}_files 0)
    endif()
    math(EXPR batch "${${kind}_files} / ${size}")
    math(EXPR ${kind}_files "${${kind}_files} + 1")
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${kind}_${batch})
  endforeach()
endfunction()

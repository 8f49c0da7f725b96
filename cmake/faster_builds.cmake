# Two ways of compiling the project's files in less time, both on by default, neither changing
# what is built: precompiled Qt headers and unity builds of the libraries.
#
# Qt's headers take most of the time of compiling each of the project's files. They are parsed
# once for each set of Qt modules, into a precompiled header that every target compiling against
# the same set reuses: a precompiled header serves only files built with the same flags and the
# same Qt macros as its own (Qt Test also names the folder it is used in).

option(TAVRO_PRECOMPILE_QT "Parse Qt's headers once, into precompiled headers the targets share" ON)
if(TAVRO_FUZZ)
  # The fuzzers' libraries carry instrumentation flags of their own.
  set(TAVRO_PRECOMPILE_QT OFF)
endif()

# The libraries' files compiled together, a few to one compiler run, so that what they share is
# parsed once. Off by default: the files' own helpers in anonymous namespaces would clash, and
# the precompiled headers already take most of the parsing away.
option(TAVRO_UNITY_BUILD "Compile the libraries' files in batches (unity builds)" OFF)

# tavro_precompile_qt(NAME MODULES module... HEADERS header...): a target in the current folder
# that holds the precompiled HEADERS for targets that compile against exactly MODULES
# (Core, Widgets, Test).
function(tavro_precompile_qt name)
  if(NOT TAVRO_PRECOMPILE_QT)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "MODULES;HEADERS" ${ARGN})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the precompiled header only.\n")
  add_library(${name} OBJECT ${source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  list(TRANSFORM ARG_MODULES PREPEND Qt6:: OUTPUT_VARIABLE qt_targets)
  target_link_libraries(${name} PRIVATE ${qt_targets} tavro_build_options)
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  list(SORT ARG_MODULES)
  set_property(GLOBAL APPEND PROPERTY TAVRO_QT_HEADER_OWNERS ${name})
  set_target_properties(${name} PROPERTIES TAVRO_QT_MODULES "${ARG_MODULES}")
endfunction()

# Sets out to the Qt modules whose headers and macros target compiles with: those it links, and
# those that the libraries it links pass on.
function(tavro_compiled_qt_modules target out)
  set(modules "")
  set(seen "")
  get_target_property(pending ${target} LINK_LIBRARIES)
  while(pending)
    list(POP_FRONT pending item)
    if(item MATCHES "^Qt6::(.+)$")
      list(APPEND modules ${CMAKE_MATCH_1})
    elseif(TARGET "${item}" AND NOT item IN_LIST seen)
      list(APPEND seen ${item})
      get_target_property(passed_on ${item} INTERFACE_LINK_LIBRARIES)
      if(passed_on)
        list(APPEND pending ${passed_on})
      endif()
    endif()
  endwhile()
  if(modules)
    list(APPEND modules Core)
  endif()
  list(REMOVE_DUPLICATES modules)
  list(REMOVE_ITEM modules SerialPort) # its macro is unused
  if("Widgets" IN_LIST modules)
    list(REMOVE_ITEM modules Gui) # comes with Widgets
  endif()
  list(SORT modules)
  set(${out} "${modules}" PARENT_SCOPE)
endfunction()

# Sets out to TRUE when a header of target that AUTOMOC reads (one in its sources, or beside one
# of them) declares a Qt meta-object, so that its moc file has something to compile.
function(tavro_has_moc_headers target out)
  get_target_property(folder ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
    cmake_path(REPLACE_EXTENSION source LAST_ONLY .h OUTPUT_VARIABLE header)
    if(EXISTS ${header})
      file(STRINGS ${header} declarations REGEX "Q_(OBJECT|GADGET|NAMESPACE)")
      if(declarations)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Gives every target of the project built with tavro_build_options the precompiled header made
# for its Qt modules, where there is one, and each such library a unity build.
function(tavro_build_faster)
  get_property(owners GLOBAL PROPERTY TAVRO_QT_HEADER_OWNERS)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR NOT libraries MATCHES "tavro_build_options")
        continue()
      endif()
      # A Windows GUI program compiles with QT_NEEDS_QMAIN, which the shared headers lack.
      get_target_property(gui_program ${target} WIN32_EXECUTABLE)
      if(WIN32 AND gui_program)
        continue()
      endif()
      if(TAVRO_UNITY_BUILD AND type STREQUAL "STATIC_LIBRARY")
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
      endif()
      tavro_compiled_qt_modules(${target} modules)
      get_target_property(target_folder ${target} BINARY_DIR)
      foreach(owner ${owners})
        get_target_property(owner_modules ${owner} TAVRO_QT_MODULES)
        get_target_property(owner_folder ${owner} BINARY_DIR)
        if(modules STREQUAL owner_modules
           AND (NOT "Test" IN_LIST modules OR target_folder STREQUAL owner_folder))
          target_precompile_headers(${target} REUSE_FROM ${owner})
          # Loading the header costs more than compiling an empty moc file.
          tavro_has_moc_headers(${target} has_moc_headers)
          get_target_property(automoc ${target} AUTOMOC)
          if(automoc AND NOT has_moc_headers)
            set_source_files_properties(
              ${target_folder}/${target}_autogen/mocs_compilation.cpp
              TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
          endif()
          if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            # A header that no longer matches would be parsed again in every file, unseen.
            target_compile_options(${target} PRIVATE -Werror=invalid-pch)
          endif()
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()

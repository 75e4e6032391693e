cmake_minimum_required(VERSION 3.16)
# The floors of the program, checked on every test run:
#   the model (core, game, world, pieces, battle) includes only the model and
#   the wire of this program, and of Qt only Qt Core and Qt Gui: no widget
#   header, no window folder;
#   core is the model's floor: it includes nothing of game, world, pieces or
#   battle (it reaches them through interfaces they register);
#   the battle windows' geometry (battlewindows/geometry) includes the model
#   and itself only, so it builds and is tested without widgets;
#   the wire includes nothing of this program but itself, and of Qt only
#   Qt Core;
#   nothing includes src/main.cpp.
# An include in quotes is taken relative to its own file first, as the
# compiler takes it, so "../game/X.h" counts as game/X.h.
# Run as: cmake -DSOURCE_DIR=<checkout> -DQT_WIDGETS_DIR=<QtWidgets include folder> -P IncludeRules.cmake
set(model_folders core game world pieces battle)
set(geometry_folder battlewindows/geometry)

# The program's own folders: whatever src holds.
file(GLOB src_entries RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*")
set(program_folders)
foreach(entry IN LISTS src_entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/src/${entry}")
    list(APPEND program_folders "${entry}")
  endif()
endforeach()

# Which Qt module each Qt header belongs to, from the folders beside QtWidgets.
set(widget_header_count 0)
if(QT_WIDGETS_DIR AND IS_DIRECTORY "${QT_WIDGETS_DIR}")
  get_filename_component(qt_include_root "${QT_WIDGETS_DIR}" DIRECTORY)
  file(GLOB qt_headers RELATIVE "${qt_include_root}" "${qt_include_root}/Qt*/*")
  foreach(h IN LISTS qt_headers)
    if(h MATCHES "^(Qt[A-Za-z]+)/([^/]+)$")
      set("qt_module_of_${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
      if(CMAKE_MATCH_1 STREQUAL "QtWidgets")
        math(EXPR widget_header_count "${widget_header_count} + 1")
      endif()
    endif()
  endforeach()
endif()
if(widget_header_count LESS 10)
  message(FATAL_ERROR "The widget module's headers were not found in \"${QT_WIDGETS_DIR}\".")
endif()

# The Qt module of an include, or empty for one that is not Qt's.
function(qt_module_of included out)
  set(module "")
  if(included MATCHES "^(Qt[A-Za-z]+)/")
    set(module "${CMAKE_MATCH_1}")
  elseif(NOT included MATCHES "/" AND DEFINED "qt_module_of_${included}")
    set(module "${qt_module_of_${included}}")
  endif()
  set(${out} "${module}" PARENT_SCOPE)
endfunction()

# What an include names, as a path under src when it is one of the program's
# files found beside the including file ("../game/X.h" is game/X.h), else as
# written; and where it was found beside the including file, if it was.
function(resolve_include file line out where_out)
  set(where "")
  if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
    set(included "${CMAKE_MATCH_1}")
    get_filename_component(dir "${file}" DIRECTORY)
    get_filename_component(beside "${dir}/${included}" ABSOLUTE)
    if(EXISTS "${beside}" AND NOT IS_DIRECTORY "${beside}")
      set(where "${beside}")
      file(RELATIVE_PATH from_src "${SOURCE_DIR}/src" "${beside}")
      if(NOT from_src MATCHES "^\\.\\./")
        set(included "${from_src}")
      endif()
    endif()
  elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
    set(included "${CMAKE_MATCH_1}")
  else()
    set(included "")
  endif()
  set(${out} "${included}" PARENT_SCOPE)
  set(${where_out} "${where}" PARENT_SCOPE)
endfunction()

set(faults)
function(fault file text)
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
  set(faults ${faults} "${shown}: ${text}" PARENT_SCOPE)
endfunction()

# floor: model, core, geometry or wire.
function(check_file file floor)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    resolve_include("${file}" "${line}" included where)
    if(included STREQUAL "")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" top "${included}")
    set(program_top "")
    if(included MATCHES "/" AND top IN_LIST program_folders)
      set(program_top "${top}")
    endif()
    qt_module_of("${included}" module)

    if(floor STREQUAL "wire")
      set(allowed_folders wire)
      set(allowed_qt QtCore)
      set(rule "the wire includes only itself and Qt Core")
    elseif(floor STREQUAL "geometry")
      set(allowed_folders ${model_folders})
      set(allowed_qt QtCore QtGui)
      set(rule "the battle windows' geometry includes only the model, itself and Qt Core and Gui")
    elseif(floor STREQUAL "core")
      set(allowed_folders core wire)
      set(allowed_qt QtCore QtGui)
      set(rule "core is the floor: it includes nothing of game, world, pieces or battle, and no window")
    else()
      set(allowed_folders ${model_folders} wire)
      set(allowed_qt QtCore QtGui)
      set(rule "the model includes only the model, the wire and Qt Core and Gui")
    endif()

    if(program_top)
      if(floor STREQUAL "geometry" AND included MATCHES "^battlewindows/geometry/")
        # its own folder
      elseif(NOT program_top IN_LIST allowed_folders)
        fault("${file}" "includes ${included} (${rule})")
      endif()
    elseif(module AND NOT module IN_LIST allowed_qt)
      if(module STREQUAL "QtWidgets")
        fault("${file}" "includes the widget header ${included} (${rule})")
      else()
        fault("${file}" "includes ${included} of ${module} (${rule})")
      endif()
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

function(check_folder folder floor)
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${folder}/*.h" "${SOURCE_DIR}/src/${folder}/*.cpp")
  foreach(f IN LISTS files)
    check_file("${f}" ${floor})
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

foreach(folder IN LISTS model_folders)
  if(folder STREQUAL "core")
    check_folder(${folder} core)
  else()
    check_folder(${folder} model)
  endif()
endforeach()
check_folder(${geometry_folder} geometry)
check_folder(wire wire)

# Nothing includes the program's main.
set(main_file "${SOURCE_DIR}/src/main.cpp")
set(everything)
foreach(tree src server tests bench tools)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${tree}/*.h" "${SOURCE_DIR}/${tree}/*.cpp")
  list(APPEND everything ${found})
endforeach()
foreach(f IN LISTS everything)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include.*main\\.cpp")
  foreach(line IN LISTS lines)
    resolve_include("${f}" "${line}" included where)
    # Found beside the file, or else through the include folder src.
    if(where STREQUAL main_file OR (NOT where AND included MATCHES "^(src/)?main\\.cpp$"))
      fault("${f}" "includes ${included} (nothing includes the program's main)")
    endif()
  endforeach()
endforeach()

if(faults)
  # One fault a line, unwrapped, then the failure.
  list(JOIN faults "\n" text)
  message(NOTICE "Includes across the floors:\n${text}")
  list(LENGTH faults count)
  message(FATAL_ERROR "${count} include(s) across the floors, listed above.")
endif()
message(STATUS "The model includes only the model, the wire and Qt Core and Gui; core nothing above it; "
               "the battle windows' geometry only the model; the wire only itself and Qt Core; nothing the main.")

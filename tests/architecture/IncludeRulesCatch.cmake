cmake_minimum_required(VERSION 3.16)
# Plants includes across every floor, and some that are allowed, in a small
# tree, runs IncludeRules.cmake on it and checks that it names each broken
# floor with its file and include, and nothing allowed.
# Run as: cmake -DWORK_DIR=<scratch folder> -DQT_WIDGETS_DIR=<QtWidgets include folder> -P IncludeRulesCatch.cmake

# file | its include | the fault named, or "allowed"
set(cases
  "src/core/Up.cpp|#include \"game/GameFiles.h\"|includes game/GameFiles.h (core is the floor"
  "src/core/Beside.cpp|#include \"../world/Zone.h\"|includes world/Zone.h (core is the floor"
  "src/core/Battle.h|#  include <battle/Battle.h>|includes battle/Battle.h (core is the floor"
  "src/core/Wire.h|#include \"wire/Frame.h\"|allowed"
  "src/core/System.cpp|#include <sys/mman.h>|allowed"
  "src/game/World.cpp|#include \"world/Zone.h\"|allowed"
  "src/game/Picture.cpp|#include <QImage>|allowed"
  "src/game/Widget.cpp|#include <QWidget>|includes the widget header QWidget (the model"
  "src/pieces/Socket.cpp|#include <QtNetwork/QTcpSocket>|includes QtNetwork/QTcpSocket of QtNetwork (the model"
  "src/battle/Socket.h|#include <QTcpSocket>|includes QTcpSocket of QtNetwork (the model"
  "src/world/Window.cpp|#include \"app/App.h\"|includes app/App.h (the model"
  "src/game/Geometry.cpp|#include \"battlewindows/geometry/Layout.h\"|includes battlewindows/geometry/Layout.h (the model"
  "src/battlewindows/geometry/Own.cpp|#include \"Layout.h\"|allowed"
  "src/battlewindows/geometry/Pieces.cpp|#include \"pieces/Unit.h\"|allowed"
  "src/battlewindows/geometry/Wire.cpp|#include \"wire/Frame.h\"|includes wire/Frame.h (the battle windows' geometry"
  "src/battlewindows/geometry/Board.cpp|#include \"battlewindows/Board.h\"|includes battlewindows/Board.h (the battle windows' geometry"
  "src/battlewindows/geometry/Label.cpp|#include <QtWidgets/QLabel>|includes the widget header QtWidgets/QLabel (the battle windows' geometry"
  "src/wire/Core.cpp|#include \"core/BrimholtError.h\"|includes core/BrimholtError.h (the wire"
  "src/wire/Picture.cpp|#include <QImage>|includes QImage of QtGui (the wire"
  "src/wire/Bytes.cpp|#include <QByteArray>|allowed"
  "src/app/Widget.cpp|#include <QWidget>|allowed"
  "tests/Main.cpp|#include \"main.cpp\"|includes main.cpp (nothing includes the program's main"
  "bench/bare/Window.cpp|#include \"main.cpp\"|allowed")

file(REMOVE_RECURSE "${WORK_DIR}")
foreach(f src/main.cpp bench/bare/main.cpp src/world/Zone.h src/battlewindows/geometry/Layout.h)
  file(WRITE "${WORK_DIR}/${f}" "")
endforeach()
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 path)
  list(GET parts 1 line)
  file(WRITE "${WORK_DIR}/${path}" "${line}\n")
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} -DQT_WIDGETS_DIR=${QT_WIDGETS_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/IncludeRules.cmake
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}\n${err}")

set(wrong)
if(rc EQUAL 0)
  list(APPEND wrong "the rules passed a tree with faults")
endif()
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 path)
  list(GET parts 2 want)
  string(FIND "${said}" "\n${path}: " at)
  if(want STREQUAL "allowed")
    if(NOT at EQUAL -1)
      list(APPEND wrong "${path} is allowed but was named")
    endif()
  else()
    string(FIND "${said}" "\n${path}: ${want}" named)
    if(named EQUAL -1)
      list(APPEND wrong "${path} was not named as: ${want}")
    endif()
  endif()
endforeach()

if(wrong)
  list(JOIN wrong "\n" text)
  message(NOTICE "The include rules said:\n${said}\nWrong:\n${text}")
  message(FATAL_ERROR "The include rules missed or misnamed a fault, listed above.")
endif()
message(STATUS "The include rules name every planted fault and nothing allowed.")

# The tests' code that the benchmarks run too, one library for both, so a
# build with tests and benchmarks compiles it once: the random player that
# plays whole games with the checks it makes as it goes (wholegame/), and the
# landing rules of planes as stated with their positions (pieces/), which the
# landing engine is measured beside.
set(SHARED_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/wholegame/RandomPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wholegame/GameInvariants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pieces/AirLandingReference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pieces/AirLandingPositions.cpp)
add_library(brimholt_test_players STATIC ${SHARED_TEST_SOURCES})
target_include_directories(brimholt_test_players PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brimholt_test_players PUBLIC brimholt_model)
# The model's headers, compiled once already; no Q_OBJECT for moc.
target_precompile_headers(brimholt_test_players REUSE_FROM brimholt_model)
set_target_properties(brimholt_test_players PROPERTIES AUTOMOC OFF)

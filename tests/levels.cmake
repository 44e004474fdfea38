# The campaign and the level tools of tools/levels (verify-levels, timing-levels, sound-levels and
# their headless runner).

# Every proof replay reaches its exit; every route also wins under other shooter phases, from the
# start and from each save point it marks.
add_test(NAME levels_proofs COMMAND verify-levels WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
add_test(NAME levels_routes_any_phase COMMAND verify-levels --seeds 6
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})

# Every stretch of a proof in an arrow lane leaves 15 steps to spare after a reaction, no push under
# fire has to stop on open floor, and every stop on open floor may be a quarter cell off.
add_test(NAME levels_timing COMMAND timing-levels --slack WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})

# Every proof with its sound and music through the game's mixer: no sample may reach the clamp.
add_test(NAME levels_sound COMMAND sound-levels WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})

# The tools' readers and checks, one file a suite.
add_executable(test_levels test_replay_format.cpp test_route_format.cpp test_picture_files.cpp
  test_level_tools.cpp test_timing.cpp test_campaign_sound.cpp test_campaign_drawing.cpp)
target_link_libraries(test_levels PRIVATE leveltools testsupport GTest::gtest_main)
gtest_discover_tests(test_levels DISCOVERY_TIMEOUT 30)

# The broad phase against the pairwise passes, on random worlds and on the campaign's proofs.
add_executable(test_broadphase test_broadphase.cpp)
target_link_libraries(test_broadphase PRIVATE leveltools testsupport GTest::gtest_main)
gtest_discover_tests(test_broadphase DISCOVERY_TIMEOUT 30)

# The campaign's proofs rewound and replayed.
add_executable(test_rewind_levels test_rewind_levels.cpp)
target_link_libraries(test_rewind_levels PRIVATE leveltools GTest::gtest_main)
target_compile_definitions(test_rewind_levels PRIVATE GAME_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(test_rewind_levels DISCOVERY_TIMEOUT 30)

# Whole-program tests: the real binary under a private X server each. They wait by looking at the
# game's screen, window and files, so they run beside the other tests. A game draws as fast as it
# can and its held keys need their logic steps on time, so each takes two of ctest's processors (the
# game and its server), and at most two run at once: one from each lane (the optional second
# argument, "a" or the default "b"; keep the lanes about equally long: each test's time is in
# build/Testing/Temporary/CTestCostData.txt). Three at once on a machine loaded four times over
# cost steps to the games now and then. "alone" runs with nothing beside it: the drag test hears
# drags 40 ms apart in the mix, which a game that stalls and catches up closes.
function(game_e2e_test name)
  set(lane b)
  if(ARGC GREATER 1)
    set(lane ${ARGV1})
  endif()
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE testsupport GTest::gtest_main)
  add_dependencies(${name} game)
  if(lane STREQUAL alone)
    set(share RUN_SERIAL TRUE)
  else()
    set(share PROCESSORS 2 RESOURCE_LOCK e2e_lane_${lane})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES ${share} TIMEOUT 120)
endfunction()

game_e2e_test(test_game_e2e)
game_e2e_test(test_drag_e2e alone)
# Window sizes, fullscreen, restart, more keys, mute, saving as play goes, signals, the install.
game_e2e_test(test_comfort_e2e)
if(TARGET gen-icons)
  add_dependencies(test_comfort_e2e gen-icons)  # its install test installs the icons
endif()
# Rewinding out of a death with Backspace.
game_e2e_test(test_rewind_e2e)
# The level list, settings, pause, the solution and the rewind out of a long death.
game_e2e_test(test_around_levels_e2e a)
# Two copies on one save; a window scaling past the screen.
game_e2e_test(test_save_e2e)
# The level editor, --play and --verify.
game_e2e_test(test_editor_e2e)

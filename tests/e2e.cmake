# Whole-program tests: the real build/game in a scratch folder each. The tests of the game's logic
# play it from a key file a logic step, offscreen, and wait only for the steps they asked for, so
# they run beside every other test. The tests of real input (the window, the editor's mouse and
# typed keys) run it under a private X server with xdotool: the game and its server, two of ctest's
# processors.
function(game_e2e_test name)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE testsupport GTest::gtest_main)
  add_dependencies(${name} game)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120 ${ARGN})
endfunction()

game_e2e_test(test_game_e2e)
# A barrel's drags heard in the mixer's output.
game_e2e_test(test_drag_e2e)
# Restart, more keys, mute, saving as play goes, signals, the install.
game_e2e_test(test_comfort_e2e)
if(TARGET gen-icons)
  add_dependencies(test_comfort_e2e gen-icons)  # its install test installs the icons
endif()
# Rewinding out of a death with Backspace.
game_e2e_test(test_rewind_e2e)
# The level list, settings, pause, the solution and the rewind out of a long death.
game_e2e_test(test_around_levels_e2e)
# H's hints: the next goal drawn, and counted on the level list.
game_e2e_test(test_guide_e2e)
# Two copies on one save.
game_e2e_test(test_save_e2e)
# The window: scaled to the desktop, fullscreen, a scaling past the screen. Under X.
game_e2e_test(test_window_e2e PROCESSORS 2)
# A link too heavy to check: its screen drawn while the proof is checked, and played unproven.
game_e2e_test(test_proof_budget_e2e)
# The level editor (under X), --play, the player's own levels and --verify.
game_e2e_test(test_editor_e2e PROCESSORS 2)
# The palettes chosen in settings.ini, in the real game.
game_e2e_test(test_everyone_e2e)
# The level list's Shared page and My levels' Publish against the real level server (under X).
game_e2e_test(test_shared_e2e PROCESSORS 2)
target_sources(test_shared_e2e PRIVATE level_server.cpp)

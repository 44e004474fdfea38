# The project as a whole: the layers' include rule and no circle of includes inside a layer's folder
# on every run of the suite, and make install, make uninstall and the launcher as careless and
# hostile users meet them.
add_test(NAME layers_engine_never_includes_game COMMAND ${CMAKE_SOURCE_DIR}/tools/checks/check-layers)
add_test(NAME game_files_include_one_another_without_a_circle
         COMMAND ${CMAKE_SOURCE_DIR}/tools/checks/check-include-circles src/game)
add_test(NAME engine_files_include_one_another_without_a_circle
         COMMAND ${CMAKE_SOURCE_DIR}/tools/checks/check-include-circles src/engine)
add_test(NAME install_and_uninstall_touch_only_the_games_files
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/test_install.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
add_test(NAME launcher_plays_from_every_player_folder_or_says_why_not
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/test_launcher.sh ${CMAKE_SOURCE_DIR})

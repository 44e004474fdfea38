# The engine's and the game's modules, headless (an offscreen window, a dummy or disk sound device).
game_test(test_fontdata)
game_test(test_lang)
game_test(test_Time)
game_test(test_Input)
game_test(test_Display)
game_test(test_Gamepad)
game_test(test_Draw)
game_test(test_Anim)
game_test(test_Audio)
game_test(test_Util)
game_test(test_Entity)
game_test(test_GameLib)
game_test(test_GameMap)
game_test(test_GameEnts)
game_test(test_sound_mix)
game_test(test_main)
game_test(test_hostile_files)
# Two copies on one save, stray temporary saves, saves that name what is not there.
game_test(test_save_file)
# Level files that carry their proof: the reader, the check, the editor's room.
game_test(test_Proof)
# The editor's shapes and selections, a table of changes on small rooms.
game_test(test_editor_shapes)
# The budget of a proof the player did not make, in the world and in --verify; signals stop it.
game_test(test_proof_budget)
add_dependencies(test_proof_budget game)
# The settings, the records and a level written over longer and shorter files, locked or not, killed.
game_test(test_safe_write)
# settings.ini and progress.txt keep what the game does not understand, and a bad line loses only itself.
game_test(test_kept_files)
# The progress taken to another device: one file out, merged back in; bad files change nothing.
game_test(test_carry)
add_dependencies(test_carry game)
# The solution (H) leaves the world and the active save point as it found them.
game_test(test_solution_world)
game_test(test_guide)
game_test(test_rewind)
game_test(test_soak)
game_test(test_audio_threads)
# The level server's client, against the real server of server/ on a local port.
game_test(test_shared_levels)
target_sources(test_shared_levels PRIVATE level_server.cpp)
add_dependencies(test_shared_levels game)
# Settings, records, the level list, pause and the solution.
game_test(test_around_levels)
# The menus' keys and the lines that name keys, over every walking-key binding and input kind.
game_test(test_hints)
# Medals against each level's proof.
game_test(test_medals)
game_test(test_text_scale)
game_test(test_everyone)
game_test(test_death_light)

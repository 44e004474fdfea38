# The synthesizer, the sound generator of tools/sounds and the music's scores.
add_executable(sound_tests test_sounds.cpp)
target_link_libraries(sound_tests PRIVATE soundrecipes PkgConfig::SDL GTest::gtest_main)
target_compile_definitions(sound_tests PRIVATE SOUNDS_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
add_test(NAME sounds COMMAND sound_tests)

# The WAVs in data/ are generated and committed; fail when they no longer match the recipes.
set(SOUNDS_FILES Hit_Hurt10.wav Powerup10.wav Powerup30.wav Laser_Shoot2.wav
  Explosion2.wav Hit_Hurt16.wav Explosion16.wav)
add_test(NAME sounds_data_current
  COMMAND ${CMAKE_COMMAND} -DGEN=$<TARGET_FILE:gen-sounds>
    -DOUT=${CMAKE_CURRENT_BINARY_DIR}/sounds-fresh -DDATA=${CMAKE_SOURCE_DIR}/data
    "-DFILES=${SOUNDS_FILES}" -P ${CMAKE_SOURCE_DIR}/tools/sounds/CheckCurrent.cmake)

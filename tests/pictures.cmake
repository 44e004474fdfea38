# The picture generator of tools/pictures: its pictures match the committed ones, and stay legible.
add_executable(test_pictures test_pictures.cpp)
target_link_libraries(test_pictures PRIVATE picturegen PkgConfig::SDL GTest::gtest_main)
target_compile_definitions(test_pictures PRIVATE
  GEN_PICTURES="$<TARGET_FILE:gen-pictures>"
  PICTURES_DATA_DIR="${CMAKE_SOURCE_DIR}/data"
  PICTURES_SCRATCH_DIR="${CMAKE_CURRENT_BINARY_DIR}/pictures-check")
add_dependencies(test_pictures gen-pictures)
gtest_discover_tests(test_pictures DISCOVERY_MODE PRE_TEST)

add_executable(test_legibility test_legibility.cpp)
target_link_libraries(test_legibility PRIVATE picturegen GTest::gtest_main)
gtest_discover_tests(test_legibility DISCOVERY_MODE PRE_TEST)

# Benchmarks, not tests: run build/bench-world from the repository root.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(bench-world bench_world.cpp stress_room.cpp)
  target_link_libraries(bench-world PRIVATE gamecore benchmark::benchmark)
  set_target_properties(bench-world PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # Rewinding on every campaign level, and the campaign's proofs played, with the level tools.
  if(TARGET leveltools)
    target_sources(bench-world PRIVATE bench_rewind.cpp)
    target_link_libraries(bench-world PRIVATE leveltools)
    target_compile_definitions(bench-world PRIVATE BENCH_WITH_LEVELS=1)
  endif()
endif()

# The benchmark of the real game (tests/bench_game/run): the stress room's writer and the preloaded
# counter of frames and steps.
add_executable(stress-room bench_game/stress_room_main.cpp stress_room.cpp)
target_include_directories(stress-room PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(stress-room PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_library(bench-framecount MODULE bench_game/framecount.cpp)
target_link_libraries(bench-framecount PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(bench-framecount PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} PREFIX "")

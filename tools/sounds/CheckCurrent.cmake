# cmake -DGEN=gen-sounds -DOUT=scratch -DDATA=data -DFILES="a.wav;b.wav" -P CheckCurrent.cmake
# Renders the sounds afresh and compares them byte for byte with the committed ones.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${GEN} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen-sounds failed: ${rc}")
endif()

set(stale "")
foreach(name ${FILES})
  if(NOT EXISTS ${OUT}/${name})
    list(APPEND stale "${name} (not generated)")
  elseif(NOT EXISTS ${DATA}/${name})
    list(APPEND stale "${name} (missing from data/)")
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${DATA}/${name}
      RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      list(APPEND stale "${name} (differs)")
    endif()
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "data/ sounds are out of date: ${stale}\n"
    "Regenerate with: gen-sounds data")
endif()

# Each folder of src/ is an object library that sees only its own headers and
# those of the layers it links: its include path is a folder of links made here
# (build/layers/<folder>/<name> -> src/<name>), so an include of a layer above
# does not compile. scripts/check-layers checks the same order from the texts.

set(CADENCE_LAYER_TARGETS "")

# cadence_layer(folder [LAYERS lower...] [LIBRARIES outside...])
function(cadence_layer folder)
  cmake_parse_arguments(ARG "" "" "LAYERS;LIBRARIES" ${ARGN})
  set(target cadence_${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  add_library(${target} OBJECT ${sources})

  # The folders this layer may include: its own and, through the layers it
  # links, every folder below them.
  set(visible ${folder})
  foreach(lower ${ARG_LAYERS})
    get_target_property(lower_visible cadence_${lower} CADENCE_VISIBLE_FOLDERS)
    list(APPEND visible ${lower_visible})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_target_properties(${target} PROPERTIES CADENCE_VISIBLE_FOLDERS "${visible}")

  set(include_root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(REMOVE_RECURSE ${include_root})
  file(MAKE_DIRECTORY ${include_root})
  foreach(name ${visible})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${include_root}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${include_root})

  foreach(lower ${ARG_LAYERS})
    target_link_libraries(${target} PUBLIC cadence_${lower})
  endforeach()
  if(ARG_LIBRARIES)
    target_link_libraries(${target} PUBLIC ${ARG_LIBRARIES})
  endif()

  set(CADENCE_LAYER_TARGETS ${CADENCE_LAYER_TARGETS} ${target} PARENT_SCOPE)
endfunction()

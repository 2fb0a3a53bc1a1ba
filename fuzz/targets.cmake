# The fuzz targets' sources, shared by the libFuzzer programs (fuzz/) and the
# test that replays their kept inputs (tests/fuzz/).
set(CADENCE_FUZZ_TARGET_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/targets/FuzzTargets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/targets/FuzzEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/targets/DocumentTargets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/targets/StubTarget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/targets/SmallTargets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/targets/ControlTargets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/targets/EditSequenceTarget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/targets/ImportTarget.cpp)
set(CADENCE_FUZZ_TARGET_NAMES document document_gl player stub base64 export_arguments control edit_sequence import)

# libFuzzer target of the layout loader over the sample data (VELMOR_FUZZ=ON with clang); the build
# makes the generated part of that data first (velmor_gui_data).
velmor_fuzzer(layout_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/programs/LayoutFuzzer.cpp
    DEPENDS velmor_gui_controls CORPUS ${PROJECT_SOURCE_DIR}/data/Gui/Forms)
if(TARGET layout_fuzzer)
    target_compile_definitions(layout_fuzzer PRIVATE VELMOR_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
    add_dependencies(layout_fuzzer velmor_gui_data)
endif()

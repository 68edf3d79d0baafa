# The GM tools' windows run inside the whole client in the harness, against the test game server.
# The spawn editor's map change needs a second map: "data/Maps/nm3.map", a copy of the sample map
# (ignored by git like it).
if(TARGET tools_display_tests)
    target_link_libraries(tools_display_tests PRIVATE velmor_client_harness)
    if(TARGET velmor_sample_data)
        set(VELMOR_SECOND_SAMPLE_MAP ${PROJECT_SOURCE_DIR}/data/Maps/nm3.map)
        add_custom_command(OUTPUT ${VELMOR_SECOND_SAMPLE_MAP}
            COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/Maps/nm1.map ${VELMOR_SECOND_SAMPLE_MAP}
            DEPENDS ${PROJECT_SOURCE_DIR}/data/Maps/nm1.map
            COMMENT "Copying the sample map to data/Maps/nm3.map")
        add_custom_target(velmor_second_sample_map DEPENDS ${VELMOR_SECOND_SAMPLE_MAP})
        # The sample map is made by another target: make (unlike Ninja) needs it built first.
        add_dependencies(velmor_second_sample_map velmor_sample_data)
        add_dependencies(tools_display_tests velmor_sample_data velmor_second_sample_map)
    endif()
endif()
# The art tag bar runs in a bare GUI of its own, as the controls' display tests do.
if(TARGET tools_display_tests)
    target_include_directories(tools_display_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/controls/display)
endif()

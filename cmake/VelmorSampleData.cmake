# The generated part of the sample data under data/ (GUI art, click sound, login wallpaper, font
# links and the SoundFont link; ignored by git), made again when its scripts change. A build with
# the tests makes it with everything else; other targets that read data/ (the layout and MIDI
# fuzzers) depend on velmor_gui_data. scripts/setup.sh makes it too.
set(VELMOR_GUI_DATA_STAMP ${PROJECT_SOURCE_DIR}/data/Gui/Art/.stamp)
add_custom_command(OUTPUT ${VELMOR_GUI_DATA_STAMP}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-gui-data.sh ${PROJECT_SOURCE_DIR}/data
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-gui-art.py ${PROJECT_SOURCE_DIR}/scripts/make-gui-data.sh
    COMMENT "Making the sample GUI art, sound, wallpaper, font and SoundFont links under data/")
if(VELMOR_TESTS)
    add_custom_target(velmor_gui_data ALL DEPENDS ${VELMOR_GUI_DATA_STAMP})
else()
    add_custom_target(velmor_gui_data DEPENDS ${VELMOR_GUI_DATA_STAMP})
endif()

# The generated part of the sample GUI data under data/ (art, click sound, login wallpaper, font
# links; ignored by git), made again when its scripts change. scripts/setup.sh makes it too.
set(VELMOR_GUI_DATA_STAMP ${PROJECT_SOURCE_DIR}/data/Gui/Art/.stamp)
add_custom_command(OUTPUT ${VELMOR_GUI_DATA_STAMP}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-gui-data.sh ${PROJECT_SOURCE_DIR}/data
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-gui-art.py ${PROJECT_SOURCE_DIR}/scripts/make-gui-data.sh
    COMMENT "Making the sample GUI art, sound, wallpaper and font links under data/")
add_custom_target(velmor_gui_data ALL DEPENDS ${VELMOR_GUI_DATA_STAMP})

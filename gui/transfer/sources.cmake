# Sources of gui/transfer, added to zentora_gui.
target_sources(zentora_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/audiometer_list_panel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/get_ad229_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/get_xeta_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/set_audio_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/status_lamp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transfer_dispatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transfer_widgets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transfer_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transfer_windows.cpp
)

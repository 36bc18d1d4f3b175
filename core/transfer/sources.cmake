# Sources of core/transfer, added to zentora_core.
target_sources(zentora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ad229_protocol.cpp
    ${CMAKE_CURRENT_LIST_DIR}/audio_setup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/audiometer_models.cpp
    ${CMAKE_CURRENT_LIST_DIR}/line_trace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serial_link.h
    ${CMAKE_CURRENT_LIST_DIR}/serial_port_link.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serial_ports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xeta_protocol.cpp
)

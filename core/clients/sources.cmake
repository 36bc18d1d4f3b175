# Sources of core/clients, added to zentora_core.
target_sources(zentora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/client_id.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_entry_rules.cpp
)

# Sources of core/clients, added to zentora_core.
target_sources(zentora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/browse_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_actions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_codes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_id.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_record.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_save.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_entry_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/date_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lookup_lists.cpp
    ${CMAKE_CURRENT_LIST_DIR}/practice_link.cpp
    ${CMAKE_CURRENT_LIST_DIR}/switch_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/untag_clients.cpp
)

# Sources of core/app, added to zentora_core.
target_sources(zentora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ini_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/passwords.cpp
    ${CMAKE_CURRENT_LIST_DIR}/preferences.cpp
    ${CMAKE_CURRENT_LIST_DIR}/prompter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
)
target_link_libraries(zentora_core PRIVATE PkgConfig::SODIUM)

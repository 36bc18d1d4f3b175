# Sources of core/richtext, added to zentora_core.
target_sources(zentora_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/code_page.cpp
    ${CMAKE_CURRENT_LIST_DIR}/find_replace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memo_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_reader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_spell_checker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spell_check_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spell_checker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spelling_highlighter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spelling_words.cpp
)
target_link_libraries(zentora_core PRIVATE PkgConfig::HUNSPELL)

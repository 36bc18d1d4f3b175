# Sources of gui/richtext, added to zentora_gui.
target_sources(zentora_gui PRIVATE
)

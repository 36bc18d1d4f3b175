# Sources of gui/data, added to zentora_gui.
target_sources(zentora_gui PRIVATE
)

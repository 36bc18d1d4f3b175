# Sources of gui/audiometry, added to zentora_gui.
target_sources(zentora_gui PRIVATE
)

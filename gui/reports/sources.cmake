# Sources of gui/reports, added to zentora_gui.
target_sources(zentora_gui PRIVATE
)

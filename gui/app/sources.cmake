# Sources of gui/app, added to zentora_gui.
target_sources(zentora_gui PRIVATE
)

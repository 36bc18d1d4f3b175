# Sources of gui/clients, added to zentora_gui.
target_sources(zentora_gui PRIVATE
)

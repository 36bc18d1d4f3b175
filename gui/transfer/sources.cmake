# Sources of gui/transfer, added to zentora_gui.
target_sources(zentora_gui PRIVATE
)

#pragma once

#include <QColor>

namespace zentora::colours {

// The standard colours the windows and grids paint with, by name, so a rule reads "navy" where
// the stored files give a number.
inline constexpr QColor Black{0, 0, 0};
inline constexpr QColor Maroon{128, 0, 0};
inline constexpr QColor Green{0, 128, 0};
inline constexpr QColor Olive{128, 128, 0};
inline constexpr QColor Navy{0, 0, 128};
inline constexpr QColor Purple{128, 0, 128};
inline constexpr QColor Teal{0, 128, 128};
inline constexpr QColor Gray{128, 128, 128};
inline constexpr QColor Silver{192, 192, 192};
inline constexpr QColor Red{255, 0, 0};
inline constexpr QColor Lime{0, 255, 0};
inline constexpr QColor Yellow{255, 255, 0};
inline constexpr QColor Blue{0, 0, 255};
inline constexpr QColor Fuchsia{255, 0, 255};
inline constexpr QColor Aqua{0, 255, 255};
inline constexpr QColor White{255, 255, 255};
inline constexpr QColor ButtonFace{240, 240, 240};

// Odd rows of every data grid ($F0FFFF as a Windows colour number).
inline constexpr QColor Ivory{0xFF, 0xFF, 0xF0};
// The button and print panels of the data entry window outside the basic scheme ($637BFC).
inline constexpr QColor PanelCoral{0xFC, 0x7B, 0x63};
// Fields the user is expected to fill.
inline constexpr QColor Compulsory = Yellow;
// Background of the tag indicators and the tag chooser.
inline constexpr QColor TagIndicator{255, 255, 160};
inline constexpr QColor TagPanel{255, 255, 200};

} // namespace zentora::colours

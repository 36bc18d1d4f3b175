#pragma once

#include <QImage>

namespace zentora {

// Tag numbers of the lookup and audiometer tables: -1 none, 1 to 15 a picture whose name is the
// setting `OTag1` .. `OTag15`.
inline constexpr int kNoTag = -1;
inline constexpr int kTagPictureCount = 15;

// The picture of a tag, 16 x 16 pixels; a null image for "No Tag" and any number outside 1..15.
// Drawn without text, so it needs no fonts (the command line and tests use it too).
QImage TagPicture(int tag);

} // namespace zentora

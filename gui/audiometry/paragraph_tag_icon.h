#pragma once

#include <QIcon>

namespace zentora::gui {

// The picture of a paragraph's icon tag (TAG of the comment table): one per paragraph type,
// a numbered badge for any other tag, nothing for -1.
QIcon paragraphTagIcon(int tag);

} // namespace zentora::gui

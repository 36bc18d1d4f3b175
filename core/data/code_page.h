#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zentora {

// Our tables and the settings files of older installations hold Windows-1252 text.
QString fromWindows1252(std::string_view bytes);
// Characters that Windows-1252 cannot hold become '?'.
std::string toWindows1252(QStringView text);
bool fitsWindows1252(QStringView text);

} // namespace zentora

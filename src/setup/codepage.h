#pragma once
// Windows-1252 text, the code page of the agreement files.

#include <QString>

#include <string_view>

namespace vexa::setup {

QString fromCp1252(std::string_view bytes);

} // namespace vexa::setup

/*
 * Maps a path to a document type by comparing the text from its last dot with a fixed list,
 * ignoring case; a path with no dot, or with any other extension, is Native.
 */
#include "io.h"

#include <array>
#include <utility>

namespace vexa::io {
namespace {

using model::FileType;

// In the order of the extension test.
constexpr std::array<std::pair<std::u16string_view, FileType>, 6> kExtensions = {{
    {u".csv", FileType::Csv},
    {u".txt", FileType::Text},
    {u".dbf", FileType::Dbf},
    {u".pxl", FileType::PocketExcel},
    {u".xls", FileType::Excel97},
    {u".xml", FileType::Xml},
}};

} // namespace

FileType fileTypeForPath(std::u16string_view path) {
    // Only the last dot counts: "a.b.CSV" gives Csv, while "report.csv.bak" gives Native.
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return FileType::Native;
    const std::u16string_view extension = path.substr(dot);
    for (const auto& [text, type] : kExtensions) {
        if (model::equalsIgnoringCase(extension, text))
            return type;
    }
    return FileType::Native;
}

} // namespace vexa::io

/*
 * Turns task file names into system paths and splits them into parts. Both separators count alike:
 * resolvedPath first turns backslashes into "/", and a name not starting with "/" is appended to
 * the document path's folder part.
 */
#include "paths.h"

#include <algorithm>

namespace vexa::task_functions {

namespace {

// Where the last component starts: after the last separator of either kind.
std::size_t lastComponentStart(std::u16string_view name) {
    const auto separator = std::find_if(name.rbegin(), name.rend(), isPathSeparator);
    // The reverse distance is the index just past the separator, e.g. "a/b.txt" gives 2; a name
    // without a separator gives 0.
    return static_cast<std::size_t>(name.rend() - separator);
}

std::u16string withSlashes(std::u16string_view name) {
    std::u16string path(name);
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return path;
}

} // namespace

std::string resolvedPath(const model::Workbook& book, std::u16string_view name) {
    const std::u16string path = withSlashes(name);
    if (path.starts_with(u'/'))
        return model::utf8FromUtf16(path);
    const std::u16string document = withSlashes(book.path());
    // A document path with no separator gives 0, so the name stays relative.
    const std::size_t folderEnd = lastComponentStart(document);
    return model::utf8FromUtf16(document.substr(0, folderEnd) + path);
}

std::u16string fileNamePart(std::u16string_view name, int type) {
    const std::size_t start = lastComponentStart(name);
    const std::u16string_view last = name.substr(start);
    // The first period, so for "d/x.tar.gz" type 3 gives ".tar.gz" and the default gives "x"; with
    // no period the default keeps the whole last component.
    const std::size_t period = last.find(u'.');
    switch (type) {
    case 2:
        return std::u16string(name.substr(0, start));
    case 3:
        return period == std::u16string_view::npos ? std::u16string()
                                                   : std::u16string(last.substr(period));
    default:
        return std::u16string(last.substr(0, period));
    }
}

} // namespace vexa::task_functions

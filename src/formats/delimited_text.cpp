// Not written yet: until it is, the format fails with a file error.

#include "formats.h"

#include "display/display.h"

namespace vexa::formats {

char16_t delimitedSeparator(model::FileType type) {
    return type == model::FileType::Text ? u'\t' : display::localeSettings().listSeparator;
}

bool importDelimitedText(model::Sheet&, io::ByteStream&, char16_t, int, int, io::Warnings&) {
    model::setError(model::ErrorCode::FileRead);
    return false;
}

bool exportDelimitedText(const model::Sheet&, io::ByteStream&, char16_t) {
    model::setError(model::ErrorCode::FileWrite);
    return false;
}

} // namespace vexa::formats

// Not written yet: until it is, the format fails with a file error.

#include "formats.h"

namespace vexa::formats {

bool readPocketExcel(model::Workbook&, io::ByteStream&, std::uint64_t, io::Warnings&) {
    model::setError(model::ErrorCode::FileRead);
    return false;
}

bool writePocketExcel(model::Workbook&, io::ByteStream&, io::Warnings&) {
    model::setError(model::ErrorCode::FileWrite);
    return false;
}

} // namespace vexa::formats

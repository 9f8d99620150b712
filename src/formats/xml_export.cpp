// Not written yet: until it is, the format fails with a file error.

#include "formats.h"

namespace vexa::formats {

bool exportXml(const model::Workbook&, io::ByteStream&) {
    model::setError(model::ErrorCode::FileWrite);
    return false;
}

} // namespace vexa::formats

// Not written yet: until it is, the format fails with a file error.

#include "formats.h"

namespace vexa::formats {

bool importDbase(model::Sheet&, io::ByteStream&, std::uint64_t, io::Warnings&) {
    model::setError(model::ErrorCode::FileRead);
    return false;
}

bool exportDbase(const model::Sheet&, io::ByteStream&, io::Warnings&) {
    model::setError(model::ErrorCode::FileWrite);
    return false;
}

} // namespace vexa::formats

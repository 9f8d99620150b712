#include "cli.h"

#include "model/model.h"

#include <iostream>

namespace vexa::cli {

int usageError(const std::string& message) {
    std::cerr << "vexa: " << message << "\nTry 'vexa --help'.\n";
    return 2;
}

int failure(const std::string& message) {
    std::cerr << "vexa: " << message << '\n';
    return 1;
}

void warning(const std::string& message) {
    std::cerr << "vexa: warning: " << message << '\n';
}

int failure() {
    const model::ErrorCode code = model::currentError();
    model::clearError();
    return failure(code == model::ErrorCode::None ? std::string("failed") : model::errorText(code));
}

} // namespace vexa::cli

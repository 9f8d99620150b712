/*
 * Holds the program's single pending error code and its errno in file-level state that every
 * setter and query shares. While a code is pending, setSystemError ignores new ones, so only
 * clearError or a closing PendingErrorScope replaces it. Messages come from error_codes.def,
 * expanded into a table indexed by code number.
 */
#include "error.h"

#include <array>

namespace vexa::model {
namespace {

ErrorCode pending = ErrorCode::None;
int pendingSystemError = 0;

// Built at compile time: each row of the list becomes an assignment at its code's index.
constexpr std::array<const char*, kLastErrorCode + 1> kMessages = [] {
    std::array<const char*, kLastErrorCode + 1> messages{};
#define VEXA_ERROR(code, identifier, message) messages[code] = message;
#include "error_codes.def"
#undef VEXA_ERROR
    return messages;
}();

constexpr int countErrorCodes() {
    int count = 0;
#define VEXA_ERROR(code, identifier, message) ++count;
#include "error_codes.def"
#undef VEXA_ERROR
    return count;
}
static_assert(countErrorCodes() == kLastErrorCode, "every code from 1 to the last has a row");

} // namespace

ErrorCode currentError() {
    return pending;
}
bool errorPending() {
    return pending != ErrorCode::None;
}
bool outOfMemoryPending() {
    return pending == ErrorCode::OutOfMemory;
}

void setError(ErrorCode code) {
    setSystemError(code, 0);
}

void setSystemError(ErrorCode code, int systemError) {
    // The first code wins, so a later failure in the same operation cannot hide the one that
    // started it.
    if (pending != ErrorCode::None)
        return;
    pending = code;
    pendingSystemError = systemError;
}

int currentSystemError() {
    return pendingSystemError;
}

void clearError() {
    pending = ErrorCode::None;
    pendingSystemError = 0;
}

PendingErrorScope::PendingErrorScope(WhileActing whileActing)
    : saved_(pending), savedSystemError_(pendingSystemError) {
    // The code is saved before it is cleared, so the destructor still restores the caller's code.
    if (whileActing == WhileActing::ClearPending)
        clearError();
}

PendingErrorScope::~PendingErrorScope() {
    pending = saved_;
    pendingSystemError = savedSystemError_;
}

const char* errorMessage(ErrorCode code) {
    const int number = static_cast<int>(code);
    // Numbers outside 1 to the highest code, 0 for None among them, have no message; errorText
    // then shows "Error no. 0".
    if (number <= 0 || number > kLastErrorCode)
        return nullptr;
    return kMessages[number];
}

std::string errorText(ErrorCode code) {
    if (const char* message = errorMessage(code))
        return message;
    return "Error no. " + std::to_string(static_cast<int>(code));
}

} // namespace vexa::model

#pragma once
// The one current error of the program. Operations report failure by setting a code; the
// first pending code wins until whoever started the work reports and clears it.

#include <string>

namespace vexa::model {

enum class ErrorCode : int {
    None = 0,
#define VEXA_ERROR(code, identifier, message) identifier = code,
#include "error_codes.def"
#undef VEXA_ERROR
};

// The highest code of the list.
inline constexpr int kLastErrorCode = [] {
    int last = 0;
#define VEXA_ERROR(code, identifier, message) last = code > last ? code : last;
#include "error_codes.def"
#undef VEXA_ERROR
    return last;
}();

// The pending code, or ErrorCode::None.
ErrorCode currentError();
bool errorPending();
bool outOfMemoryPending();
// Sets the code unless another one is already pending.
void setError(ErrorCode code);
// The same for a failure the operating system gave a reason for (its errno), which stays
// with the code so that the user can be told why a file could not be used.
void setSystemError(ErrorCode code, int systemError);
// The operating system's errno behind the pending code; 0 when it had none.
int currentSystemError();
void clearError();

// Work whose own failures must not be reported: the code pending when the scope opens is the
// pending code again when it closes, and whatever the work set in between is dropped.
// KeepPending lets the work run with that code still pending (so loops that stop on a pending
// code stop at once); ClearPending lets it run with no code pending.
class PendingErrorScope {
public:
    enum class WhileActing { KeepPending, ClearPending };
    explicit PendingErrorScope(WhileActing whileActing = WhileActing::KeepPending);
    ~PendingErrorScope();
    PendingErrorScope(const PendingErrorScope&) = delete;
    PendingErrorScope& operator=(const PendingErrorScope&) = delete;

private:
    ErrorCode saved_;
    int savedSystemError_;
};

// The message text of a code; null when the code has none.
const char* errorMessage(ErrorCode code);
// What the user is shown for a code: its message, or "Error no. N" when it has none.
std::string errorText(ErrorCode code);

} // namespace vexa::model

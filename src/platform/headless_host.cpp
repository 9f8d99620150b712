#include "platform.h"

namespace vexa::platform {

void HeadlessHost::showMessage(MessageKind kind, std::u16string_view text) {
    calls.push_back(Call{"message", std::u16string(text), kind});
}

std::optional<std::u16string> HeadlessHost::askPassword(std::u16string_view,
                                                        std::u16string_view prompt) {
    calls.push_back(Call{"password", std::u16string(prompt)});
    if (passwordAnswers.empty())
        return std::nullopt;
    std::u16string answer = std::move(passwordAnswers.front());
    passwordAnswers.pop_front();
    return answer;
}

bool HeadlessHost::confirmBreak(std::u16string_view) {
    return interruptFlag && *interruptFlag != 0;
}

} // namespace vexa::platform

#include "cell_task.h"

#include "model/model.h"

namespace vexa::tasks {

std::u16string composeCellTask(std::u16string_view visible, int icon, std::u16string_view code) {
    std::u16string text(visible);
    if (code.empty())
        return text;
    if (icon >= 1 && icon <= kLastWrittenIcon) {
        text += model::kCellIconMarker;
        text += model::decimalText(icon);
    }
    text += model::kCellTaskMarker;
    text += code;
    return text;
}

std::optional<std::u16string_view> cellTaskCode(std::u16string_view text) {
    const std::size_t task = text.find(model::kCellTaskMarker);
    if (task == std::u16string_view::npos)
        return std::nullopt;
    return text.substr(task + model::kCellTaskMarker.size());
}

int iconOf(std::u16string_view text) {
    if (text.find(model::kCellTaskMarker) == std::u16string_view::npos)
        return kNoIcon;
    const std::size_t marker = text.find(model::kCellIconMarker);
    if (marker == std::u16string_view::npos)
        return kNoIcon;
    const std::size_t at = marker + model::kCellIconMarker.size();
    const char16_t digit = at < text.size() ? text[at] : u'\0';
    if (digit >= u'1' && digit <= u'0' + kLastIcon)
        return digit - u'0';
    return kFallbackIcon;
}

} // namespace vexa::tasks

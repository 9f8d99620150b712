/*
 * Builds cell task text and reads it back. composeCellTask appends an optional icon marker with
 * its number and then the task marker and the code, while cellTaskCode and iconOf scan for those
 * markers. fileCellText and hyperlinkCellText first build code that calls a function on a quoted
 * path or address (taskTextLiteral). fittingCellTask then refuses text that cellTaskFits rejects,
 * setting TaskTooLong.
 */
#include "cell_task.h"

#include "task_fields.h"

#include "model/model.h"

namespace vexa::tasks {
namespace {

// The markers "#Icon:N#Task:" and a margin, counted against a cell task's length.
constexpr std::size_t kCellTaskOverhead = 20;
constexpr std::size_t kCellTaskLimit = 255;

// A hyperlink's task code and icon; none with code 41 pending for a reference that does not
// read.
std::optional<std::pair<std::u16string, int>> hyperlinkTask(model::Workbook& book, LinkKind kind,
                                                            std::u16string_view target) {
    switch (kind) {
    case LinkKind::CellReference:
        // Returns none when readTaskCells rejects the target; any code pending then is what that
        // call left.
        if (!readTaskCells(book, target))
            return std::nullopt;
        // The target is put in unquoted, because the code has just read it as a cell reference.
        return std::pair{u"Sel(" + std::u16string(target) + u")", kGotoIcon};
    case LinkKind::WebPage:
        return std::pair{u"IBrowser(" + taskTextLiteral(target) + u")", kWebIcon};
    case LinkKind::EmailAddress:
        return std::pair{u"IBrowser(" + taskTextLiteral(u"mailto:" + std::u16string(target)) + u")",
                         kEmailIcon};
    }
    // Reached only with a value outside the three enumerators.
    return std::nullopt;
}

// The composed text when the task fits the cell; none with code 44 pending otherwise.
std::optional<std::u16string> fittingCellTask(std::u16string_view visible, int icon,
                                              std::u16string_view code) {
    if (!cellTaskFits(visible, code)) {
        model::setError(model::ErrorCode::TaskTooLong);
        return std::nullopt;
    }
    return composeCellTask(visible, icon, code);
}

} // namespace

std::u16string composeCellTask(std::u16string_view visible, int icon, std::u16string_view code) {
    std::u16string text(visible);
    // Without code no marker is written at all, so the icon is dropped.
    if (code.empty())
        return text;
    // Icons 0 and 99 and above get no icon marker. Icon 12 is written as "12", yet iconOf reads
    // only its first digit and so returns 1.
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
    // Everything after the first task marker is code, even a later task marker.
    return text.substr(task + model::kCellTaskMarker.size());
}

int iconOf(std::u16string_view text) {
    if (text.find(model::kCellTaskMarker) == std::u16string_view::npos)
        return kNoIcon;
    // The first icon marker anywhere in the text counts, even one inside the visible part.
    const std::size_t marker = text.find(model::kCellIconMarker);
    if (marker == std::u16string_view::npos)
        return kNoIcon;
    const std::size_t at = marker + model::kCellIconMarker.size();
    // A marker at the very end of the text reads as '\0' and so gives the fallback icon.
    const char16_t digit = at < text.size() ? text[at] : u'\0';
    // Any digit from '1' to '9' gives its number; '0' gives the fallback icon.
    if (digit >= u'1' && digit <= u'0' + kLastIcon)
        return digit - u'0';
    return kFallbackIcon;
}

bool cellTaskFits(std::u16string_view visibleText, std::u16string_view code) {
    // The comparison is strict: a visible text of 100 and a code of 134 make 254, which fits,
    // while a code of 135 makes 255, which does not.
    return code.size() + visibleText.size() + kCellTaskOverhead < kCellTaskLimit;
}

std::u16string taskTextLiteral(std::u16string_view text) {
    std::u16string literal(1, u'"');
    for (const char16_t c : text) {
        // Doubling each quote turns a"b into "a""b".
        if (c == u'"')
            literal += u'"';
        literal += c;
    }
    literal += u'"';
    return literal;
}

std::optional<std::u16string> fileCellText(const FileCellTask& kind, std::u16string_view path) {
    // A picture task with path p.jpg gives the code ShowPicture("p.jpg").
    const std::u16string code = std::u16string(kind.function) + u"(" + taskTextLiteral(path) + u")";
    return fittingCellTask(kind.visible, kind.icon, code);
}

std::optional<std::u16string> hyperlinkCellText(model::Workbook& book, std::u16string_view visible,
                                                LinkKind kind, std::u16string_view target) {
    const auto task = hyperlinkTask(book, kind, target);
    if (!task)
        return std::nullopt;
    return fittingCellTask(visible, task->second, task->first);
}

} // namespace vexa::tasks

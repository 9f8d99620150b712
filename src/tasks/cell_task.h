#pragma once
// Cell tasks: a short program kept in a cell's text after its visible part, optionally with an
// icon the grid draws in the cell ("Total#Icon:5#Task:Chart()"). The visible part is
// model::visibleCellText, which the display and formulas use too.

#include "model/model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::tasks {

// Icon numbers: 0 none, 1..9 the icons the grid draws.
inline constexpr int kNoIcon = 0;
inline constexpr int kLastIcon = 9;
// Numbers written after "#Icon:" by compose; only the first digit is read back.
inline constexpr int kLastWrittenIcon = 98;
// What an icon character other than the digits 1..9 draws. Numbers past the last icon have
// always drawn the first icon's picture, so a stray character draws the same one and the grid
// needs no picture of its own for it.
inline constexpr int kFallbackIcon = 1;

// The visible text, "#Icon:" and the number when it is 1..98, then "#Task:" and the code;
// without code the visible text alone.
std::u16string composeCellTask(std::u16string_view visible, int icon, std::u16string_view code);

// The code after the first "#Task:"; none when the text carries no cell task.
std::optional<std::u16string_view> cellTaskCode(std::u16string_view text);

// The icon of a cell task: kNoIcon without "#Icon:" (or without a task), the digit 1..9 after
// it, kFallbackIcon for any other character or none.
int iconOf(std::u16string_view text);

// The icons of the cell tasks that the Insert in Cell commands make.
inline constexpr int kPictureIcon = 3;
inline constexpr int kSoundIcon = 4;
inline constexpr int kGotoIcon = 6;
inline constexpr int kWebIcon = 7;
inline constexpr int kEmailIcon = 8;

// The names the Cell Task dialog offers the icons under, by number.
inline constexpr std::array<std::u16string_view, kLastIcon + 1> kIconNames = {
    u"(no icon)", u"OK",   u"Cancel", u"Picture", u"Sound",
    u"Chart",     u"Goto", u"Web",    u"Email",   u"Combo Box"};

// Whether a cell task of that code fits beside that visible text: the two with the markers
// ("#Icon:N#Task:" and a margin, counted as 20) must stay below 255 characters.
bool cellTaskFits(std::u16string_view visibleText, std::u16string_view code);

// The text as a string literal of task code: in double quotes, a double quote inside doubled,
// so that no text (a file name, an address) can end the literal and run as code.
std::u16string taskTextLiteral(std::u16string_view text);

// The cell tasks that show or play a chosen file.
struct FileCellTask {
    std::u16string_view title;    // of the file chooser
    std::u16string_view filter;   // description|patterns
    std::u16string_view visible;  // what the cell shows
    std::u16string_view function; // called with the file's path
    int icon;
};
inline constexpr FileCellTask kPictureCellTask = {u"Choose Picture",
                                                  u"Pictures|*.jpg;*.gif;*.bmp;*.2bp;*.xbm",
                                                  u"Picture", u"ShowPicture", kPictureIcon};
inline constexpr FileCellTask kSoundCellTask = {u"Choose Sound", u"Sounds|*.wav", u"Sound",
                                                u"PlaySound", kSoundIcon};

// The cell text of a file cell task for the path; none with code 44 pending when the path is
// too long for a cell task.
std::optional<std::u16string> fileCellText(const FileCellTask& kind, std::u16string_view path);

// What a hyperlink cell leads to.
enum class LinkKind : std::uint8_t { CellReference, WebPage, EmailAddress };
inline constexpr std::size_t kLinkKindCount = 3;

// The cell text of a hyperlink shown as the visible text: "Sel(REF)" with the Goto icon for a
// cell reference (which must read as one, optionally with a sheet prefix), IBrowser of the
// address with the Web icon, or of "mailto:" and the address with the Email icon. None with
// code 41 pending for a reference that does not read, or 44 when the task is too long.
std::optional<std::u16string> hyperlinkCellText(model::Workbook& book, std::u16string_view visible,
                                                LinkKind kind, std::u16string_view target);

} // namespace vexa::tasks

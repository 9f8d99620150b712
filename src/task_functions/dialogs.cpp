// Dialogs and devices: every one goes through the host in use, which the front end installs
// (the headless host answers from a script, the shell shows real dialogs).

#include "paths.h"
#include "task_support.h"

#include "display/display.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vexa::task_functions {
namespace {

// The input dialog's edit field holds at most this many code units.
constexpr std::size_t kInputLength = 100;
constexpr std::u16string_view kDefaultFileFilter = u"All Files|*.*";

// The arguments from a 1-based position to the last, as texts in their written order.
std::vector<std::u16string> takeTexts(Evaluator& e, int firstPosition) {
    std::vector<std::u16string> texts(
        static_cast<std::size_t>(std::max(0, e.argumentCount() - firstPosition + 1)));
    for (auto text = texts.rbegin(); text != texts.rend(); ++text)
        *text = e.takeTextCopy();
    return texts;
}

void pushEmpty(Evaluator& e) {
    e.pushValue(CellValue::empty());
}

// ---- MsgBox, YesNoBox -------------------------------------------------------------------------
void msgBox(Evaluator& e) {
    const std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    platform::host().showMessage(platform::MessageKind::Information, text);
    pushEmpty(e);
}

void yesNoBox(Evaluator& e) {
    const std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    e.pushBoolean(platform::host().askYesNo(text));
}

// ---- InputBox -----------------------------------------------------------------------------
// An initial text too long for the field starts the field empty; Cancel gives the empty value.
void inputBox(Evaluator& e) {
    std::u16string initial = e.argumentCount() >= 2 ? e.takeTextCopy() : std::u16string();
    const std::u16string title = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    if (initial.size() >= kInputLength)
        initial.clear();
    const std::optional<std::u16string> answer = platform::host().askText(title, initial);
    if (!answer) {
        pushEmpty(e);
        return;
    }
    e.pushText(std::u16string_view(*answer).substr(0, kInputLength));
}

// ---- ListBox --------------------------------------------------------------------------------
// Every cell of the range is an item, an empty cell an empty item, so that the chosen number
// is the cell's position in the range.
void listBox(Evaluator& e) {
    const double initialSelection = e.argumentCount() >= 4 ? e.takeNumber() : 1;
    const bool returnValue = takeOptionalBoolean(e, 3).value_or(false);
    const Reference range = takeSheetReference(e);
    const std::u16string title = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    const model::Sheet& sheet = e.workbook().sheet(range.firstSheet);
    const model::RangeRef& r = range.range;
    std::vector<std::u16string> items;
    items.reserve(static_cast<std::size_t>(r.lastRow - r.firstRow + 1) *
                  static_cast<std::size_t>(r.lastColumn - r.firstColumn + 1));
    for (int row = r.firstRow; row <= r.lastRow; ++row) {
        for (int column = r.firstColumn; column <= r.lastColumn; ++column)
            sheet.textAt(column, row, items.emplace_back());
    }
    const double lastItem = static_cast<double>(items.size());
    const int preselected =
        static_cast<int>(std::clamp(std::trunc(initialSelection), 1.0, lastItem)) - 1;
    const std::optional<int> chosen = platform::host().chooseFromList(title, items, preselected);
    if (!chosen) {
        e.pushError(ErrorValue::NA);
        return;
    }
    if (!returnValue) {
        e.pushNumber(*chosen + 1);
        return;
    }
    const int width = r.lastColumn - r.firstColumn + 1;
    e.pushValue(e.cellValue(range.firstSheet, r.firstColumn + *chosen % width,
                            r.firstRow + *chosen / width));
}

// ---- ListBox2 -------------------------------------------------------------------------------
// The chosen item comes back as typed input would: a number, date or boolean when it reads as
// one, else its text.
void listBox2(Evaluator& e) {
    const std::vector<std::u16string> items = takeTexts(e, 2);
    const std::u16string title = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    const std::optional<int> chosen = platform::host().chooseItem(title, items);
    if (!chosen) {
        pushEmpty(e);
        return;
    }
    const std::u16string& item = items[static_cast<std::size_t>(*chosen)];
    const display::ParsedInput parsed = display::parseInput(item, display::InputMode::CellEntry);
    if (parsed.kind == display::InputKind::Value && parsed.value.kind != ValueKind::Empty)
        e.pushValue(parsed.value);
    else
        e.pushText(item);
}

// ---- PopupMenu --------------------------------------------------------------------------------
void popupMenu(Evaluator& e) {
    const std::vector<std::u16string> items = takeTexts(e, 1);
    if (!e.takePendingError())
        return;
    const std::optional<int> chosen = platform::host().popupMenu(items);
    e.pushNumber(chosen ? *chosen + 1 : 0);
}

// ---- FileBox --------------------------------------------------------------------------------
void fileBox(Evaluator& e) {
    const std::u16string folder = e.argumentCount() >= 3 ? e.takeTextCopy() : std::u16string();
    const std::u16string filter =
        e.argumentCount() >= 2 ? e.takeTextCopy() : std::u16string(kDefaultFileFilter);
    const std::u16string title = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    const std::optional<std::u16string> path = platform::host().chooseFile(title, filter, folder);
    if (path)
        e.pushText(*path);
    else
        pushEmpty(e);
}

// ---- PlaySound, Beep, ShowPicture -------------------------------------------------------------
void playSound(Evaluator& e) {
    if (e.argumentCount() == 0) {
        platform::host().stopSound();
        pushEmpty(e);
        return;
    }
    const std::u16string file = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    platform::host().playSound(resolvedPath(e.workbook(), file));
    pushEmpty(e);
}

// Without a type, the simple beep (type 0).
void beep(Evaluator& e) {
    const int type = e.argumentCount() >= 1 ? e.takeInteger() : 0;
    if (!e.takePendingError())
        return;
    platform::host().beep(type);
    pushEmpty(e);
}

// Without a time the picture stays until it is closed (time 0).
void showPicture(Evaluator& e) {
    const double seconds = takeOptionalNumber(e, 2).value_or(0);
    const std::u16string file = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    const double milliseconds = std::trunc(seconds * 1000);
    if (!(milliseconds >= 0 && milliseconds <= 0x7FFFFFFF)) {
        e.pushError(ErrorValue::Val);
        return;
    }
    platform::host().showPicture(resolvedPath(e.workbook(), file), static_cast<int>(milliseconds));
    pushEmpty(e);
}

// ---- RunApp, IBrowser --------------------------------------------------------------------------
// The parameters become an argument vector, never a shell command line: blanks separate
// arguments and double quotes group blanks into one ("a b" c gives two). The quotes
// themselves are dropped.
std::vector<std::string> splitArguments(std::u16string_view parameters) {
    std::vector<std::string> arguments;
    std::u16string current;
    bool inArgument = false;
    bool quoted = false;
    for (const char16_t c : parameters) {
        if (c == u'"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && model::isSpace(c)) {
            if (inArgument)
                arguments.push_back(model::utf8FromUtf16(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(model::utf8FromUtf16(current));
    return arguments;
}

void runApp(Evaluator& e) {
    const std::u16string parameters = e.argumentCount() >= 2 ? e.takeTextCopy() : std::u16string();
    const std::u16string program = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    const platform::StartResult result =
        platform::host().runProgram(model::utf8FromUtf16(program), splitArguments(parameters));
    e.pushBoolean(result == platform::StartResult::Started);
}

// The page is one argument of the browser; one that starts with "-" would read as an option,
// so it is refused before the host sees it.
void iBrowser(Evaluator& e) {
    e.discard(std::max(0, e.argumentCount() - 1));
    const std::u16string page = e.argumentCount() >= 1 ? e.takeTextCopy() : std::u16string();
    if (!e.takePendingError())
        return;
    if (page.starts_with(u'-')) {
        e.pushBoolean(false);
        return;
    }
    e.pushBoolean(platform::host().openWebPage(model::utf8FromUtf16(page)) ==
                  platform::StartResult::Started);
}

// ---- FullScreen -----------------------------------------------------------------------------
void fullScreen(Evaluator& e) {
    const std::optional<bool> wanted = takeOptionalBoolean(e, 1);
    if (!e.takePendingError())
        return;
    platform::Host& host = platform::host();
    const bool was = host.fullScreen();
    if (wanted)
        host.setFullScreen(*wanted);
    e.pushBoolean(was);
}

// ---- TickCount, MakeCall --------------------------------------------------------------------
void tickCount(Evaluator& e) {
    e.pushNumber(platform::clock().tickCount() * 0.001);
}

// This program has no telephone: the number is taken and nothing else happens.
void makeCall(Evaluator& e) {
    e.discard(e.argumentCount());
    pushEmpty(e);
}

} // namespace

void installDialogFunctions() {
    install(FunctionId::MsgBox, msgBox);
    install(FunctionId::YesNoBox, yesNoBox);
    install(FunctionId::InputBox, inputBox);
    install(FunctionId::ListBox, listBox);
    install(FunctionId::ListBox2, listBox2);
    install(FunctionId::PopupMenu, popupMenu);
    install(FunctionId::FileBox, fileBox);
    install(FunctionId::PlaySound, playSound);
    install(FunctionId::Beep, beep);
    install(FunctionId::ShowPicture, showPicture);
    install(FunctionId::RunApp, runApp);
    install(FunctionId::IBrowser, iBrowser);
    install(FunctionId::FullScreen, fullScreen);
    install(FunctionId::TickCount, tickCount);
    install(FunctionId::MakeCall, makeCall);
}

} // namespace vexa::task_functions

// Text functions. Lengths and positions count UTF-16 code units, positions from 1; texts are
// taken with takeText, so numbers and booleans arrive as their display text.

#include "families.h"
#include "function_support.h"
#include "text_units.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vexa::functions {
namespace {

// Rept never lets its result reach this length.
constexpr std::size_t kReptLimit = 1000;
// Substitute's result may grow past the text and the new text by at most this much.
constexpr std::size_t kSubstituteRoom = 1000;
// Substitute with this count replaces every occurrence.
constexpr int kEveryOccurrence = 9999;
constexpr int kFixedMaxDecimals = 9;
// Fixed rounds halves away from zero with this margin when it rounds to tens, hundreds, ...
constexpr double kFixedHalf = 0.50000000001;
constexpr double kLargestCode = 0xFFFF;

// ---- pushTextResult ------------------------------------------------------------------------
// The last step of every text function: a pending error wins over the computed text.
void pushTextResult(Evaluator& e, std::u16string_view text) {
    if (e.takePendingError())
        e.pushText(text);
}

// ---- Len -----------------------------------------------------------------------------------
void len(Evaluator& e) {
    const std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    e.pushNumber(static_cast<double>(text.size()));
}

// ---- takeCount -----------------------------------------------------------------------------
// The optional count of Left and Right: 1 when not written; a negative count gives Val.
int takeCount(Evaluator& e) {
    const int count = e.argumentCount() >= 2 ? e.takeInteger() : 1;
    if (count < 0)
        e.setPendingError(ErrorValue::Val);
    return count;
}

// ---- Left ----------------------------------------------------------------------------------
void left(Evaluator& e) {
    const int count = takeCount(e);
    const std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    e.pushText(std::u16string_view(text).substr(0, static_cast<std::size_t>(count)));
}

// ---- Right ---------------------------------------------------------------------------------
void right(Evaluator& e) {
    const int count = takeCount(e);
    const std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    const std::size_t kept = std::min(text.size(), static_cast<std::size_t>(count));
    e.pushText(std::u16string_view(text).substr(text.size() - kept));
}

// ---- Mid -----------------------------------------------------------------------------------
// A start past the end gives the empty text.
void mid(Evaluator& e) {
    const int count = e.takeInteger();
    const int start = e.takeInteger();
    const std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    if (start < 1 || count < 0) {
        e.pushError(ErrorValue::Val);
        return;
    }
    const std::size_t from = std::min(text.size(), static_cast<std::size_t>(start - 1));
    e.pushText(std::u16string_view(text).substr(from, static_cast<std::size_t>(count)));
}

// ---- Exact ---------------------------------------------------------------------------------
void exact(Evaluator& e) {
    const std::u16string second = e.takeTextCopy();
    const std::u16string first = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    e.pushBoolean(first == second);
}

// ---- pushMapped ----------------------------------------------------------------------------
// The text with every code unit mapped.
template <class Map> void pushMapped(Evaluator& e, Map map) {
    std::u16string text = e.takeTextCopy();
    std::transform(text.begin(), text.end(), text.begin(), map);
    pushTextResult(e, text);
}

// ---- Lower, Upper --------------------------------------------------------------------------
void lower(Evaluator& e) {
    pushMapped(e, &model::foldCase);
}
void upper(Evaluator& e) {
    pushMapped(e, &upperCase);
}

// ---- Proper --------------------------------------------------------------------------------
// Only white space starts a word: the first cased letter after it becomes a capital, every
// other letter small.
void proper(Evaluator& e) {
    std::u16string text = e.takeTextCopy();
    bool wordStart = true;
    for (char16_t& unit : text) {
        if (wordStart && isCasedLetter(unit)) {
            unit = upperCase(unit);
            wordStart = false;
        } else {
            unit = model::foldCase(unit);
        }
        wordStart = wordStart || isWhiteSpace(unit);
    }
    pushTextResult(e, text);
}

// ---- Replace -------------------------------------------------------------------------------
// A start past the end appends the new text; a count past the end replaces up to the end.
void replace(Evaluator& e) {
    const std::u16string newText = e.takeTextCopy();
    const double count = std::trunc(e.takeNumber());
    const double start = std::trunc(e.takeNumber());
    std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    if (start < 1 || count < 0) {
        e.pushError(ErrorValue::Val);
        return;
    }
    const std::size_t from = static_cast<std::size_t>(std::min<double>(start - 1, text.size()));
    const std::size_t cut = static_cast<std::size_t>(std::min<double>(count, text.size() - from));
    text.replace(from, cut, newText);
    e.pushText(text);
}

// ---- substituted ---------------------------------------------------------------------------
// Occurrences are counted from the start, overlapping ones included; the nth (or every one)
// is replaced. False when the result would outgrow its room. An empty old text occurs nowhere.
bool substituted(std::u16string& text, std::u16string_view oldText, std::u16string_view newText,
                 int n) {
    if (oldText.empty())
        return true;
    const std::size_t room = text.size() + newText.size() + kSubstituteRoom;
    std::size_t position = 0;
    for (int count = 1;; ++count) {
        const std::size_t found = text.find(oldText, position);
        if (found == std::u16string::npos)
            return true;
        if (count != n && n != kEveryOccurrence) {
            position = found + 1;
            continue;
        }
        text.replace(found, oldText.size(), newText);
        if (text.size() > room)
            return false;
        if (count == n && n != kEveryOccurrence)
            return true;
        position = found + newText.size();
    }
}

// ---- Substitute ----------------------------------------------------------------------------
void substitute(Evaluator& e) {
    const int n = e.argumentCount() >= 4 ? e.takeInteger() : kEveryOccurrence;
    const std::u16string newText = e.takeTextCopy();
    const std::u16string oldText = e.takeTextCopy();
    std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    if (n > 0 && !substituted(text, oldText, newText, n)) {
        e.pushError(ErrorValue::Val);
        return;
    }
    e.pushText(text);
}

// ---- Find ----------------------------------------------------------------------------------
void find(Evaluator& e) {
    const int start = e.argumentCount() >= 3 ? e.takeInteger() : 1;
    const std::u16string within = e.takeTextCopy();
    const std::u16string wanted = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    const auto from = static_cast<std::size_t>(start - 1);
    const std::size_t found =
        start < 1 || from >= within.size() ? std::u16string::npos : within.find(wanted, from);
    if (found == std::u16string::npos) {
        e.pushError(ErrorValue::Val);
        return;
    }
    e.pushNumber(static_cast<double>(found + 1));
}

// ---- Rept ----------------------------------------------------------------------------------
// A copy that would bring the result to the limit is left out, and so is every later one.
void rept(Evaluator& e) {
    const int times = e.takeInteger();
    const std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    if (times < 0) {
        e.pushError(ErrorValue::Val);
        return;
    }
    std::u16string result;
    for (int i = 0; i < times && result.size() + text.size() < kReptLimit && !text.empty(); ++i)
        result += text;
    e.pushText(result);
}

// ---- Code ----------------------------------------------------------------------------------
void code(Evaluator& e) {
    const std::u16string text = e.takeTextCopy();
    if (!e.takePendingError())
        return;
    if (text.empty()) {
        e.pushError(ErrorValue::Val);
        return;
    }
    e.pushNumber(text.front());
}

// ---- Char ----------------------------------------------------------------------------------
// Codes above the last UTF-16 unit have no one-unit text.
void character(Evaluator& e) {
    const double number = std::trunc(e.takeNumber());
    if (!e.takePendingError())
        return;
    if (!(number >= 1 && number <= kLargestCode)) {
        e.pushError(ErrorValue::Val);
        return;
    }
    e.pushText(std::u16string(1, static_cast<char16_t>(number)));
}

// ---- Value ---------------------------------------------------------------------------------
void value(Evaluator& e) {
    const double number = e.takeNumber();
    if (!e.takePendingError())
        return;
    e.pushNumber(number);
}

// ---- T -------------------------------------------------------------------------------------
// A reference stands for the value of its cell; errors do not pass.
void t(Evaluator& e) {
    if (e.topKind(true) == ValueKind::Text) {
        e.pushValue(e.takeValue());
        return;
    }
    e.discard(1);
    e.pushText(u"");
}

// ---- Trim ----------------------------------------------------------------------------------
void trim(Evaluator& e) {
    const std::u16string text = e.takeTextCopy();
    std::u16string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool space = text[i] == u' ';
        if (!space || (!result.empty() && i + 1 < text.size() && text[i + 1] != u' '))
            result += text[i];
    }
    pushTextResult(e, result);
}

// ---- Clean ---------------------------------------------------------------------------------
void clean(Evaluator& e) {
    std::u16string text = e.takeTextCopy();
    std::erase_if(text, [](char16_t unit) { return unit < 32; });
    pushTextResult(e, text);
}

// ---- Concatenate ---------------------------------------------------------------------------
void concatenate(Evaluator& e) {
    std::vector<std::u16string> parts(static_cast<std::size_t>(e.argumentCount()));
    for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        *part = e.takeTextCopy();
    std::u16string joined;
    for (const std::u16string& part : parts)
        joined += part;
    pushTextResult(e, joined);
}

// ---- roundToTens ---------------------------------------------------------------------------
// Rounds to a multiple of 10^places (places below 0), halves away from zero.
double roundToTens(double x, double places) {
    const double factor = std::pow(10.0, places);
    return x >= 0 ? std::floor(x * factor + kFixedHalf) / factor
                  : std::ceil(x * factor - kFixedHalf) / factor;
}

// ---- withThousands -------------------------------------------------------------------------
// Puts the separator after every digit of the integer part that has a multiple of three
// digits after it.
std::u16string withThousands(std::u16string_view number, int decimals) {
    const std::size_t first = number.starts_with(u'-') ? 1 : 0;
    const std::size_t end =
        decimals > 0 ? number.size() - static_cast<std::size_t>(decimals) - 1 : number.size();
    const std::u16string& separator = display::localeSettings().thousandsSeparator;
    std::u16string out(number.substr(0, first));
    for (std::size_t i = first; i < end; ++i) {
        out += number[i];
        const std::size_t following = end - i - 1;
        if (following > 0 && following % 3 == 0)
            out += separator;
    }
    out += number.substr(end);
    return out;
}

// ---- Fixed ---------------------------------------------------------------------------------
void fixed(Evaluator& e) {
    const bool noSeparators = e.argumentCount() >= 3 && e.takeBoolean();
    double decimals = e.argumentCount() >= 2 ? e.takeNumber() : 2;
    double number = e.takeNumber();
    if (!e.takePendingError())
        return;
    if (decimals < 0) {
        number = roundToTens(number, decimals);
        decimals = 0;
    }
    const int places = static_cast<int>(std::min<double>(std::trunc(decimals), kFixedMaxDecimals));
    const std::u16string text = display::fixedText(number, places, false);
    e.pushText(noSeparators ? text : withThousands(text, places));
}

} // namespace

void installTextFunctions() {
    install(FunctionId::Len, &len);
    install(FunctionId::Left, &left);
    install(FunctionId::Right, &right);
    install(FunctionId::Mid, &mid);
    install(FunctionId::Exact, &exact);
    install(FunctionId::Lower, &lower);
    install(FunctionId::Upper, &upper);
    install(FunctionId::Proper, &proper);
    install(FunctionId::Replace, &replace);
    install(FunctionId::Substitute, &substitute);
    install(FunctionId::Find, &find);
    install(FunctionId::Rept, &rept);
    install(FunctionId::Code, &code);
    install(FunctionId::Char, &character);
    install(FunctionId::Value, &value);
    install(FunctionId::T, &t);
    install(FunctionId::Trim, &trim);
    install(FunctionId::Clean, &clean);
    install(FunctionId::Concatenate, &concatenate);
    install(FunctionId::Fixed, &fixed);
}

} // namespace vexa::functions

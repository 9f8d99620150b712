/*
 * Builds the sixteen default number formats, holds the function that supplies them, and decides
 * when two format records count as the same. builtInFormats always calls through the installed
 * function pointer. Passing null to setBuiltInFormatSource brings back the United States list, so
 * a source always exists.
 */
#include "number_format.h"

namespace vexa::model {
namespace {

BuiltInFormatSource installedSource = &unitedStatesBuiltInFormats;

NumberFormat fixed(int decimals) {
    NumberFormat format;
    format.decimals = static_cast<std::uint8_t>(decimals);
    format.negativePrefix = u"-";
    return format;
}

// Negative amounts are wrapped as "($" ... ")", so -5 with 0 decimals would read ($5), while
// positive amounts get only the "$" prefix.
NumberFormat currency(int decimals) {
    NumberFormat format;
    format.decimals = static_cast<std::uint8_t>(decimals);
    format.thousands = true;
    format.positivePrefix = u"$";
    format.negativePrefix = u"($";
    format.negativeSuffix = u")";
    return format;
}

NumberFormat dateTime(std::u16string date, std::u16string time) {
    NumberFormat format;
    format.kind = FormatKind::DateTime;
    format.datePicture = std::move(date);
    format.timePicture = std::move(time);
    return format;
}

} // namespace

// saveIndex is never compared, and a Number record's date pictures are ignored. Two records that
// differ only in those fields match.
bool sameFormat(const NumberFormat& a, const NumberFormat& b) {
    if (a.kind != b.kind || a.general != b.general)
        return false;
    switch (a.kind) {
    case FormatKind::Number:
        return a.decimals == b.decimals && a.percent == b.percent && a.thousands == b.thousands &&
               a.positivePrefix == b.positivePrefix && a.positiveSuffix == b.positiveSuffix &&
               a.negativePrefix == b.negativePrefix && a.negativeSuffix == b.negativeSuffix;
    case FormatKind::DateTime:
        return a.datePicture == b.datePicture && a.timePicture == b.timePicture;
    case FormatKind::Text:
        return true;
    }
    // Reached only when kind holds a value outside the three named kinds; such records never
    // match.
    return false;
}

void setBuiltInFormatSource(BuiltInFormatSource source) {
    installedSource = source ? source : &unitedStatesBuiltInFormats;
}

bool hasBuiltInFormatSource() {
    return installedSource != &unitedStatesBuiltInFormats;
}

std::vector<NumberFormat> builtInFormats() {
    return installedSource();
}

// The position of each entry in this list is the format's place among the sixteen, so reordering
// changes which format each position names.
std::vector<NumberFormat> unitedStatesBuiltInFormats() {
    NumberFormat general;
    general.general = true;
    // Percent starts from the two-decimal fixed format, so a negative value carries both the "-"
    // prefix and the "%" suffix.
    NumberFormat percent = fixed(2);
    percent.percent = true;
    percent.positiveSuffix = u"%";
    percent.negativeSuffix = u"%";
    NumberFormat text;
    text.kind = FormatKind::Text;
    return {general,
            fixed(0),
            fixed(2),
            currency(0),
            currency(2),
            percent,
            dateTime(u"M/d/yy", u""),
            dateTime(u"d-MMM-yy", u""),
            dateTime(u"d-MMM", u""),
            dateTime(u"MMM-yy", u""),
            dateTime(u"", u"h:mm tt"),
            dateTime(u"", u"H:mm"),
            dateTime(u"", u"h:mm:ss tt"),
            dateTime(u"", u"H:mm:ss"),
            dateTime(u"M/d/yy", u"H:mm"),
            text};
}

} // namespace vexa::model

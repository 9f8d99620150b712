/*
 * Builds an SVG document as text. Each drawing call appends one element to body_ in call order, so
 * later shapes paint over earlier ones, and document wraps the body in an svg root of width_ by
 * height_ with a matching viewBox, one user unit per pixel. Colours become #rrggbb, and
 * coordinates are written as integers, except for ellipse centres and radii, which may end in .5.
 * Text is placed at a baseline derived from its font height and escaped for XML. textWidth
 * estimates widths from a fixed table of advances instead of measuring a real font, so the same
 * string always gets the same width.
 */
#include "canvas.h"

#include "model/model.h"

#include <algorithm>
#include <array>

namespace vexa::platform {
namespace {

// Advance widths of the printable ASCII characters (space to tilde) in thousandths of the font
// height, a plain sans-serif face's proportions; every other character takes kOtherWidth.
constexpr std::array<std::uint16_t, 95> kCharacterWidths = {
    278, 278, 355, 556, 556, 889, 667,  191, 333, 333, 389, 584, 278, 333, 278, 278, // space-/
    556, 556, 556, 556, 556, 556, 556,  556, 556, 556,                               // 0-9
    278, 278, 584, 584, 584, 556, 1015,                                              // :-@
    667, 667, 722, 722, 667, 611, 778,  722, 278, 500, 667, 556, 833,                // A-M
    722, 778, 667, 778, 722, 667, 611,  722, 667, 944, 667, 667, 611,                // N-Z
    278, 278, 278, 469, 556, 333,                                                    // [-`
    556, 556, 500, 556, 556, 278, 556,  556, 222, 222, 500, 222, 833,                // a-m
    556, 556, 556, 556, 333, 500, 278,  556, 500, 722, 500, 500, 500,                // n-z
    334, 260, 334, 584};                                                             // {-~
constexpr int kOtherWidth = 600;
constexpr char16_t kFirstPrintable = u' ';

// A character below space fails the first test before the index is used; one past '~' has an index
// of 95 or more; both take kOtherWidth.
int characterWidth(char16_t c) {
    const std::size_t index = static_cast<std::size_t>(c - kFirstPrintable);
    return c >= kFirstPrintable && index < kCharacterWidths.size() ? kCharacterWidths[index]
                                                                   : kOtherWidth;
}

// The baseline sits this fraction of the font height below the top of the line.
constexpr int kBaselineNumerator = 4;
constexpr int kBaselineDenominator = 5;

std::string number(int value) {
    return std::to_string(value);
}

// Half pixels appear where an ellipse's centre falls between two pixels.
std::string halfNumber(int twice) {
    // For 5 the result is "2.5", for 4 it is "2" and for -3 it is "-1.5"; for -1, integer division
    // gives 0 and the sign would be lost, hence "-0.5".
    std::string text = std::to_string(twice / 2);
    if (twice % 2 != 0)
        text = (twice < 0 && twice / 2 == 0 ? "-0" : text) + ".5";
    return text;
}

std::string pointList(const std::vector<Point>& points) {
    std::string text;
    for (const Point& point : points) {
        if (!text.empty())
            text += ' ';
        // Points become "x,y" joined by spaces, e.g. (1,2),(3,4) gives "1,2 3,4"; an empty list
        // gives an empty attribute.
        text += number(point.x) + ',' + number(point.y);
    }
    return text;
}

// Characters XML 1.0 cannot carry (controls, the two non-characters) become the replacement
// character; the markup characters become entities.
std::string xmlText(std::u16string_view text) {
    std::u16string clean(text);
    for (char16_t& c : clean) {
        // Tab, line feed and carriage return are the only controls XML 1.0 allows; all other
        // controls and U+FFFE and U+FFFF become U+FFFD before the UTF-8 conversion.
        if ((c < kFirstPrintable && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE ||
            c == 0xFFFF)
            c = 0xFFFD;
    }
    std::string escaped;
    // Escaping byte by byte is sound because UTF-8 multi-byte sequences contain no ASCII bytes, so
    // only the real markup characters match.
    for (char c : model::utf8FromUtf16(clean)) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

const char* anchorName(TextAlign align) {
    switch (align) {
    case TextAlign::Centre:
        return "middle";
    case TextAlign::Right:
        return "end";
    // Left, and any other value, anchors the text at its start.
    default:
        return "start";
    }
}

std::string rectAttributes(const Rect& rect) {
    return "x=\"" + number(rect.left) + "\" y=\"" + number(rect.top) + "\" width=\"" +
           number(std::max(rect.width(), 0)) + "\" height=\"" + number(std::max(rect.height(), 0)) +
           '"';
}

} // namespace

std::string colourText(Colour colour) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    // Each component becomes two lowercase hex digits, high nibble first: red 255, green 0, blue
    // 128 give "#ff0080".
    for (std::uint8_t component : {colour.red, colour.green, colour.blue}) {
        text += kDigits[component >> 4];
        text += kDigits[component & 0xF];
    }
    return text;
}

SvgCanvas::SvgCanvas(int width, int height) : width_(width), height_(height) {}

void SvgCanvas::fillRect(const Rect& rect, Colour fill) {
    body_ += "<rect " + rectAttributes(rect) + " fill=\"" + colourText(fill) + "\"/>\n";
}

void SvgCanvas::strokeRect(const Rect& rect, Colour pen) {
    body_ +=
        "<rect " + rectAttributes(rect) + " fill=\"none\" stroke=\"" + colourText(pen) + "\"/>\n";
}

void SvgCanvas::line(Point from, Point to, Colour pen) {
    body_ += "<line x1=\"" + number(from.x) + "\" y1=\"" + number(from.y) + "\" x2=\"" +
             number(to.x) + "\" y2=\"" + number(to.y) + "\" stroke=\"" + colourText(pen) + "\"/>\n";
}

void SvgCanvas::polyline(const std::vector<Point>& points, Colour pen) {
    body_ += "<polyline points=\"" + pointList(points) + "\" fill=\"none\" stroke=\"" +
             colourText(pen) + "\"/>\n";
}

void SvgCanvas::polygon(const std::vector<Point>& points, Colour fill) {
    const std::string colour = colourText(fill);
    // The stroke uses the fill colour, so the outline matches the polygon's inside instead of
    // being left out.
    body_ += "<polygon points=\"" + pointList(points) + "\" fill=\"" + colour + "\" stroke=\"" +
             colour + "\"/>\n";
}

void SvgCanvas::ellipse(const Rect& bounds, Colour fill, Colour pen) {
    // The centre is half the sum of the edges and the radius is half the size: for left 0 and
    // right 5, cx and rx are both "2.5".
    body_ += "<ellipse cx=\"" + halfNumber(bounds.left + bounds.right) + "\" cy=\"" +
             halfNumber(bounds.top + bounds.bottom) + "\" rx=\"" + halfNumber(bounds.width()) +
             "\" ry=\"" + halfNumber(bounds.height()) + "\" fill=\"" + colourText(fill) +
             "\" stroke=\"" + colourText(pen) + "\"/>\n";
}

void SvgCanvas::text(Point anchor, std::u16string_view text, int height, TextAlign align,
                     Colour colour) {
    // The anchor is the top of the line: a height of 20 puts the baseline at anchor.y + 16, and a
    // height of 13 truncates to anchor.y + 10.
    const int baseline = anchor.y + height * kBaselineNumerator / kBaselineDenominator;
    body_ += "<text x=\"" + number(anchor.x) + "\" y=\"" + number(baseline) + "\" font-size=\"" +
             number(height) + "\" text-anchor=\"" + anchorName(align) + "\" fill=\"" +
             colourText(colour) + "\">" + xmlText(text) + "</text>\n";
}

int SvgCanvas::textWidth(std::u16string_view text, int height) const {
    long long thousandths = 0;
    for (char16_t c : text)
        thousandths += characterWidth(c);
    // The sum is scaled by the height and rounded to the nearest pixel: 1500 thousandths at height
    // 10 give (15000 + 500) / 1000 = 15; long long keeps the product of a long string from
    // overflowing.
    return static_cast<int>((thousandths * height + 500) / 1000);
}

std::string SvgCanvas::document() const {
    // The viewBox equals the width and height, so the body's pixel coordinates map one to one.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           number(width_) + "\" height=\"" + number(height_) + "\" viewBox=\"0 0 " +
           number(width_) + ' ' + number(height_) +
           "\" font-family=\"DejaVu Sans, sans-serif\">\n" + body_ + "</svg>\n";
}

} // namespace vexa::platform

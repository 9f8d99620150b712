// The SVG canvas: lowercase colours, escaped texts, fixed text metrics, the same bytes for the
// same drawing, and a document an XML parser accepts.

#include "platform/canvas.h"

#include "support/scratch_folder.h"
#include "support/xml_check.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vexa::platform {
namespace {

// Builds the same drawing on each call, so two documents can be compared byte for byte.
std::string drawing() {
    SvgCanvas canvas(100, 50);
    canvas.fillRect(Rect{0, 0, 100, 50}, Colour{255, 171, 0});
    canvas.strokeRect(Rect{1, 2, 11, 12}, kBlack);
    canvas.line(Point{0, 0}, Point{10, 10}, Colour{192, 192, 192});
    canvas.polyline({{0, 0}, {5, 5}, {9, 1}}, kBlack);
    canvas.polygon({{0, 0}, {5, 5}, {9, 1}}, Colour{0, 0, 255});
    canvas.ellipse(Rect{10, 10, 17, 17}, Colour{0, 255, 0}, kBlack);
    // The text holds the three XML special characters, plus a control character and U+FFFF,
    // neither of which XML allows.
    canvas.text(Point{50, 20}, u"a<b & \"c\"\u0001\xFFFF", 11, TextAlign::Centre, kBlack);
    return canvas.document();
}

TEST(SvgCanvas, WritesLowercaseColoursAndEscapedText) {
    const std::string svg = drawing();
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"100\" height=\"50\" fill=\"#ffab00\"/>"),
              std::string::npos);
    // Rect is left, top, right, bottom here: (10 + 17) / 2 gives the centre 13.5, and (17 − 10) /
    // 2 gives the radius 3.5.
    EXPECT_NE(svg.find("<ellipse cx=\"13.5\" cy=\"13.5\" rx=\"3.5\" ry=\"3.5\""),
              std::string::npos);
    // Both characters XML cannot hold come out as the UTF-8 replacement character.
    EXPECT_NE(svg.find(">a&lt;b &amp; &quot;c&quot;\xEF\xBF\xBD\xEF\xBF\xBD</text>"),
              std::string::npos);
    // Two documents of the same drawing must be identical bytes.
    EXPECT_EQ(svg, drawing());
}

TEST(SvgCanvas, MeasuresTextWithItsOwnMetrics) {
    const SvgCanvas canvas(10, 10);
    EXPECT_EQ(canvas.textWidth(u"", 11), 0);
    // Digits share one width, so "10" and "99" measure alike.
    EXPECT_EQ(canvas.textWidth(u"10", 11), canvas.textWidth(u"99", 11));
    EXPECT_LT(canvas.textWidth(u"il", 11), canvas.textWidth(u"WM", 11));
    // Width scales linearly with the size.
    EXPECT_EQ(canvas.textWidth(u"0", 1000), 2 * canvas.textWidth(u"0", 500));
}

TEST(SvgCanvas, DocumentPassesAnXmlParser) {
    test::ScratchFolder scratch;
    const std::string path = scratch.pathOf("drawing.svg");
    std::ofstream(path) << drawing();
    const std::optional<bool> wellFormed = test::wellFormedXml(path);
    // An empty result means python3 was not found, so the test skips instead of failing.
    if (!wellFormed)
        GTEST_SKIP() << "python3 is not installed";
    EXPECT_TRUE(*wellFormed);
}

} // namespace
} // namespace vexa::platform

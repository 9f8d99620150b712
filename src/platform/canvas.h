#pragma once
// What chart drawing needs of a surface: filled and outlined shapes, lines and one-line texts
// with a font height, all in whole pixels with the origin at the top left. The shell paints
// with its own canvas; the SVG canvas serves the command line and the tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Corners inclusive of left/top, exclusive of right/bottom, as window rectangles are.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Where a text stands horizontally against its anchor point.
enum class TextAlign : std::uint8_t { Left, Centre, Right };

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void fillRect(const Rect& rect, Colour fill) = 0;
    virtual void strokeRect(const Rect& rect, Colour pen) = 0;
    virtual void line(Point from, Point to, Colour pen) = 0;
    virtual void polyline(const std::vector<Point>& points, Colour pen) = 0;
    // A closed shape filled with one colour and outlined with the pen of the same colour.
    virtual void polygon(const std::vector<Point>& points, Colour fill) = 0;
    // The ellipse inside the rectangle, filled and outlined.
    virtual void ellipse(const Rect& bounds, Colour fill, Colour pen) = 0;
    // One line of text whose top is at y; x is its left edge, centre or right edge.
    virtual void text(Point anchor, std::u16string_view text, int height, TextAlign align,
                      Colour colour) = 0;
    virtual int textWidth(std::u16string_view text, int height) const = 0;
};

// A canvas that writes an SVG document. Its text metrics are built in (every character has a
// fixed width per font height), so the same drawing gives the same bytes on every machine.
class SvgCanvas final : public Canvas {
public:
    SvgCanvas(int width, int height);

    void fillRect(const Rect& rect, Colour fill) override;
    void strokeRect(const Rect& rect, Colour pen) override;
    void line(Point from, Point to, Colour pen) override;
    void polyline(const std::vector<Point>& points, Colour pen) override;
    void polygon(const std::vector<Point>& points, Colour fill) override;
    void ellipse(const Rect& bounds, Colour fill, Colour pen) override;
    void text(Point anchor, std::u16string_view text, int height, TextAlign align,
              Colour colour) override;
    int textWidth(std::u16string_view text, int height) const override;

    // The whole document, closed.
    std::string document() const;

private:
    int width_;
    int height_;
    std::string body_;
};

// "#rrggbb" in lowercase.
std::string colourText(Colour colour);

} // namespace vexa::platform

#pragma once
// The chart canvas of the window: the same shapes, colours and aligned texts as the SVG
// canvas, painted with a QPainter, and texts measured with the face the window draws them in.

#include "platform/canvas.h"

class QPainter;

namespace vexa::shell {

class QPainterCanvas final : public platform::Canvas {
public:
    // Paints through the painter, which the caller keeps active while the canvas is used.
    explicit QPainterCanvas(QPainter& painter);

    void fillRect(const platform::Rect& rect, platform::Colour fill) override;
    void strokeRect(const platform::Rect& rect, platform::Colour pen) override;
    void line(platform::Point from, platform::Point to, platform::Colour pen) override;
    void polyline(const std::vector<platform::Point>& points, platform::Colour pen) override;
    void polygon(const std::vector<platform::Point>& points, platform::Colour fill) override;
    void ellipse(const platform::Rect& bounds, platform::Colour fill,
                 platform::Colour pen) override;
    void text(platform::Point anchor, std::u16string_view text, int height,
              platform::TextAlign align, platform::Colour colour) override;
    int textWidth(std::u16string_view text, int height) const override;

private:
    QPainter& painter_;
};

} // namespace vexa::shell

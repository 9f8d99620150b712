#pragma once
// The header buttons of a sheet's auto filter, painted over the grid's header cells, and the
// taps on them. Where a button sits, whether a tap hits it and whether it is marked are the
// engine's answers; this file only draws them.

#include "formula/reference.h"
#include "model/model.h"

#include <QRect>

#include <functional>
#include <optional>

class QPainter;
class QPoint;

namespace vexa::shell {

// The rectangle the grid lays a cell out in; empty when the cell is not laid out.
using CellRectOf = std::function<QRect(int column, int row)>;

// A button against the right edge of every header cell of the active filter that the grid
// shows: its triangle blue while the column filters something, black otherwise.
void paintFilterButtons(QPainter& painter, const model::Sheet& sheet, const CellRectOf& cellRect);

// The column whose button a tap at the position (in the grid's viewport) hits in the cell,
// whose rectangle is given; none anywhere else.
std::optional<int> filterButtonAt(const model::Sheet& sheet, formula::CellPosition cell,
                                  const QRect& cellRect, const QPoint& position);

} // namespace vexa::shell

/*
 * Splits a fill or an image copy into several painter calls, each covering at most kRows device
 * rows, with adjacent bands sharing their edges.
 */
#include "platform/pictures/scaling/row_bands.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace pictures {

void RowBands::fillRect(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    const QTransform device = painter.combinedTransform();
    const QRectF placed = device.mapRect(rect.normalized());
    // Turned or sheared fills, and short ones, go to the engine whole.
    if (device.type() > QTransform::TxScale || device.m22() <= 0 || placed.height() < 1.5 * kRows) {
        painter.fillRect(rect, brush);
        return;
    }
    const double scale = device.m22();
    const double offset = device.dy();
    const QRectF area = rect.normalized();
    // Band edges at whole device rows, mapped back to the painter's coordinates.
    double top = placed.top();
    while (top < placed.bottom()) {
        // Each band ends kRows past the floor of its top, so every edge after the first falls on a
        // whole device row: a fill placed from 10.5 to 200 cuts at 74 and 138, then ends at 200.
        const double edge = std::min(placed.bottom(), std::floor(top) + kRows);
        // The edge is mapped back through the vertical scale and offset alone, which holds because
        // only translation and scaling reach here; m22 above 0 keeps from below to.
        const double from = (top - offset) / scale;
        const double to = (edge - offset) / scale;
        painter.fillRect(QRectF(area.left(), from, area.width(), to - from), brush);
        top = edge;
    }
}

void RowBands::drawImage(QPainter& painter, QPoint at, const QImage& pixels) {
    for (int row = 0; row < pixels.height(); row += kRows) {
        // The last band takes the rows left: 150 rows go as 64, 64 and 22.
        const int rows = std::min(kRows, pixels.height() - row);
        painter.drawImage(QPoint(at.x(), at.y() + row), pixels,
                          QRect(0, row, pixels.width(), rows));
    }
}

}  // namespace pictures

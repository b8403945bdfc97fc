/*
 * Scales pictures down by box filtering and measures how far two pictures differ, for tests that
 * compare decoded pictures. areaAverage maps each output pixel to a source rectangle of across ×
 * down pixels, sums every channel weighted by how much of each source pixel lies inside it, and
 * divides by the rectangle's area. meanDifference averages absolute channel differences. Both work
 * on premultiplied copies.
 */
#include "AreaAverage.h"

#include <algorithm>
#include <cmath>

namespace testpictures {

QImage areaAverage(const QImage& picture, QSize size) {
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Source pixels per output column: a width of 10 scaled to 4 gives 2.5.
    const double across = double(pixels.width()) / size.width();
    const double down = double(pixels.height()) / size.height();
    QImage averaged(size, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < size.height(); ++row) {
        for (int column = 0; column < size.width(); ++column) {
            double sums[4] = {};
            // Covers rows from floor(row × down) up to ceil((row + 1) × down), clipped to the
            // picture.
            for (int y = int(row * down);
                 y < std::min(pixels.height(), int(std::ceil((row + 1) * down))); ++y) {
                // The overlap of source row y with the box: with down = 2.5, output row 1 spans
                // 2.5 to 5, so y = 2 weighs 0.5 and y = 3 and 4 weigh 1.
                const double height =
                    std::min(y + 1.0, (row + 1) * down) - std::max(double(y), row * down);
                for (int x = int(column * across);
                     x < std::min(pixels.width(), int(std::ceil((column + 1) * across))); ++x) {
                    const double width = std::min(x + 1.0, (column + 1) * across) -
                                         std::max(double(x), column * across);
                    const QRgb pixel = pixels.pixel(x, y);
                    sums[0] += qRed(pixel) * width * height;
                    sums[1] += qGreen(pixel) * width * height;
                    sums[2] += qBlue(pixel) * width * height;
                    sums[3] += qAlpha(pixel) * width * height;
                }
            }
            // Dividing by the box area gives a true mean, since the weights add up to across ×
            // down.
            const auto mean = [&](double sum) { return int(std::lround(sum / (across * down))); };
            averaged.setPixel(column, row,
                              qRgba(mean(sums[0]), mean(sums[1]), mean(sums[2]), mean(sums[3])));
        }
    }
    return averaged;
}

double meanDifference(const QImage& actual, const QImage& expected) {
    // 256 is above any possible mean difference of 255, so size mismatches and null pictures
    // always compare as worst.
    if (actual.size() != expected.size() || actual.isNull()) return 256;
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = e.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return sum / (4.0 * a.width() * a.height());
}

}  // namespace testpictures

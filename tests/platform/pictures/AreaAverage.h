#pragma once

#include <QImage>
#include <QSize>

namespace testpictures {

// `picture` scaled down to `size`, each pixel the average of the pixels it covers, those at its
// edges weighed by how much of them it covers; premultiplied.
QImage areaAverage(const QImage& picture, QSize size);

// The mean difference of the channels of two pictures of one size, premultiplied, in levels
// (256 for pictures of other sizes).
double meanDifference(const QImage& actual, const QImage& expected);

}  // namespace testpictures

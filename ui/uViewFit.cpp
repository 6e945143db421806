#include "ui/uViewFit.h"

#include <QtCore/QSize>

#include <algorithm>
#include <cmath>

double FitScale(const QSize& picture, const QSize& box, int cell)
{
    if (picture.isEmpty() || box.isEmpty())
        return 0.0;
    const double fit = std::min(double(box.width()) / picture.width(), double(box.height()) / picture.height());
    if (cell < 1)
        cell = 1;
    // Screen pixels per block; the tiny slack keeps an exact fit from
    // rounding down to the next smaller size.
    const double perBlock = std::floor(fit * cell + 1e-9);
    return perBlock >= 1.0 ? perBlock / cell : fit;
}

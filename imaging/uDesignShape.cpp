#include "imaging/uDesignShape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>

#include "imaging/uDesignKind.h"

TShapeRatio DesignShape(int dsnType)
{
    if (!DesignKindValid(dsnType))
        throw std::invalid_argument("no design kind " + std::to_string(dsnType));
    const TDesignKind& k = DesignKinds[static_cast<std::size_t>(dsnType)];
    if (!k.IsPro())
        return {1, 1};
    // The shrink gives the body columns (L..R of the width) 32 design
    // pixels, so the whole width spans 32 / (R - L) of them; down, the front
    // lies above the back.
    const int w = static_cast<int>(std::lround(MoriBodyCols / (k.R - k.L)));
    const int h = 2 * k.BodyH;
    const int g = std::gcd(w, h);
    return {w / g, h / g};
}

TPixelRect RatioFrame(int width, int height, TShapeRatio a)
{
    if (width <= 0 || height <= 0 || a.W <= 0 || a.H <= 0)
        return {};
    const std::int64_t w = width, h = height;
    // Rounded to the nearest pixel; the frame never leaves the picture since
    // the exact size fits and the picture's side is whole.
    if (w * a.H >= h * a.W) {
        const int fw = static_cast<int>(std::max<std::int64_t>(1, (2 * h * a.W + a.H) / (2 * a.H)));
        return {(width - fw) / 2, 0, fw, height};
    }
    const int fh = static_cast<int>(std::max<std::int64_t>(1, (2 * w * a.H + a.W) / (2 * a.W)));
    return {0, (height - fh) / 2, width, fh};
}

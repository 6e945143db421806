#include "imaging/uResampleKernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// ---- Kernels (ids 1..8) -------------------------------------------------

double Triangle(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}
double Hermite(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}
double Bell(double x)
{
    x = std::fabs(x);
    if (x < 0.5)
        return 0.75 - x * x;
    if (x < 1.5) {
        const double t = x - 1.5;
        return 0.5 * t * t;
    }
    return 0.0;
}
double BSpline(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2.0) {
        const double t = 2.0 - x;
        return t * t * t / 6.0;
    }
    return 0.0;
}
double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}
double Lanczos3(double x)
{
    return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}
double Mitchell(double x)
{
    x = std::fabs(x);
    const double x2 = x * x, x3 = x2 * x;
    if (x < 1.0)
        return (7.0 * x3 - 12.0 * x2 + 16.0 / 3.0) / 6.0;
    if (x < 2.0)
        return (-(7.0 / 3.0) * x3 + 12.0 * x2 - 20.0 * x + 32.0 / 3.0) / 6.0;
    return 0.0;
}
double Box(double x)
{
    return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
}
double Linear(double x)
{
    if (x >= -1.0 && x < 0.0)
        return 1.0 + x;
    if (x >= 0.0 && x < 1.0)
        return 1.0 - x;
    return 0.0;
}

struct TKernel {
    double (*f)(double);
    double support;
};
// Indexed by filter id; slot 0 (nearest) has no kernel.
constexpr std::array<TKernel, 9> Kernels{{
    {nullptr, 0.0},
    {Triangle, 1.0},
    {Hermite, 1.0},
    {Bell, 1.5},
    {BSpline, 2.0},
    {Lanczos3, 3.0},
    {Mitchell, 2.0},
    {Box, 1.0},
    {Linear, 1.0},
}};

// When shrinking by more than this factor every 1/256 tap of a kernel whose
// peak is at most 1 rounds to 0: |f| * 256 / fscale < 0.5.
constexpr double VanishingShrink = 2.0 * ResampleWeightOne;
// Such lists are built as if the factor were this one instead (taps of at
// most 2/256): coarse, but every source pixel under the kernel's main lobe
// still counts, where the plain rule would leave the pixel without any tap.
constexpr double FallbackShrink = ResampleWeightOne / 2.0;

std::int64_t MirrorIndex(std::int64_t j, std::int64_t n)
{
    std::int64_t k = j;
    if (j < 0)
        k = -j;
    else if (j >= n)
        k = 2 * n - 1 - j;
    return std::clamp<std::int64_t>(k, 0, n - 1);
}
}  // namespace

TCListList MakeContributors(int n, int m, TResampleFilter filter)
{
    if (filter < rfTriangle || filter > rfLinear || n < 1 || m < 1)
        return {};
    const TKernel& k = Kernels[filter];
    // The first and the last destination pixels sit exactly on the first and
    // the last source pixels.
    const double scale = (n == 1 || m == 1) ? static_cast<double>(m) / n : static_cast<double>(m - 1) / (n - 1);
    TCListList lists(m);
    for (int i = 0; i < m; ++i) {
        TCList& list = lists[i];
        const double center = i / scale;
        auto build = [&](double radius, auto weightOf) {
            const std::int64_t left = static_cast<std::int64_t>(std::floor(center - radius));
            const std::int64_t right = static_cast<std::int64_t>(std::ceil(center + radius));
            for (std::int64_t j = left; j <= right; ++j) {
                // Rounded to nearest, halves to even (the default rounding mode).
                const double w = std::nearbyint(weightOf(static_cast<double>(j)));
                if (w == 0.0)
                    continue;
                list.p.push_back({static_cast<std::int32_t>(MirrorIndex(j, n)), static_cast<std::int32_t>(w)});
            }
        };
        if (scale >= 1.0) {
            build(k.support, [&](double j) { return k.f(center - j) * ResampleWeightOne; });
        } else {
            const double fscale = 1.0 / scale;
            const double radius = k.support / scale;
            if (fscale <= VanishingShrink) {
                build(radius, [&](double j) { return k.f((center - j) / fscale) * ResampleWeightOne / fscale; });
            }
            if (list.p.empty()) {
                build(radius,
                      [&](double j) { return k.f((center - j) / fscale) * ResampleWeightOne / FallbackShrink; });
            }
        }
        if (list.p.empty()) {
            list.p.push_back({static_cast<std::int32_t>(MirrorIndex(std::llround(center), n)), ResampleWeightOne});
        }
        list.n = static_cast<std::int32_t>(list.p.size());
    }
    return lists;
}

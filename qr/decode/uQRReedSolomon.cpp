#include "qr/decode/uQRReedSolomon.h"

#include <array>
#include <vector>

#include "qr/uQRTables.h"

namespace qr {
namespace {

constexpr int MaxEc = 30;  // the most error-correction codewords of any block

std::uint8_t mul(std::uint8_t a, std::uint8_t b)
{
    if (a == 0 || b == 0)
        return 0;
    return gfexp[(gflog[a] + gflog[b]) % 255];
}

std::uint8_t div(std::uint8_t a, std::uint8_t b)  // b != 0
{
    if (a == 0)
        return 0;
    return gfexp[(gflog[a] + 255 - gflog[b]) % 255];
}

std::uint8_t alphaPow(int k)
{
    return gfexp[((k % 255) + 255) % 255];
}

// p(x) at x, coefficients lowest degree first.
std::uint8_t evaluate(std::span<const std::uint8_t> p, std::uint8_t x)
{
    std::uint8_t y = 0;
    for (auto it = p.rbegin(); it != p.rend(); ++it)
        y = static_cast<std::uint8_t>(mul(y, x) ^ *it);
    return y;
}

// S_j = r(alpha^j) for j = 0 .. e - 1, the block read as a polynomial whose
// first codeword is the highest coefficient. All zero for a codeword.
std::array<std::uint8_t, MaxEc> syndromes(std::span<const std::uint8_t> block, int e, bool& clean)
{
    std::array<std::uint8_t, MaxEc> s{};
    clean = true;
    for (int j = 0; j < e; ++j) {
        const std::uint8_t x = alphaPow(j);
        std::uint8_t v = 0;
        for (const std::uint8_t c : block)
            v = static_cast<std::uint8_t>(mul(v, x) ^ c);
        s[j] = v;
        clean = clean && v == 0;
    }
    return s;
}

// Berlekamp-Massey: the shortest error locator Lambda(x) = prod (1 - X_k x)
// that generates the e syndromes s, lowest degree first, into lambda; returns
// its degree.
int berlekampMassey(const std::array<std::uint8_t, MaxEc>& s, int e, std::array<std::uint8_t, MaxEc + 1>& lambda)
{
    std::array<std::uint8_t, MaxEc + 1> prev{1}, t{};
    lambda = {1};
    int len = 0, shift = 1;
    std::uint8_t prevDisc = 1;
    for (int k = 0; k < e; ++k) {
        std::uint8_t d = s[k];
        for (int i = 1; i <= len; ++i)
            d ^= mul(lambda[i], s[k - i]);
        if (d == 0) {
            ++shift;
            continue;
        }
        t = lambda;
        const std::uint8_t f = div(d, prevDisc);
        for (int i = 0; i + shift <= MaxEc; ++i)
            lambda[i + shift] ^= mul(f, prev[i]);
        if (2 * len <= k) {
            len = k + 1 - len;
            prev = t;
            prevDisc = d;
            shift = 1;
        } else {
            ++shift;
        }
    }
    return len;
}

}  // namespace

int CorrectBlock(std::span<std::uint8_t> block, int ecCount, int maxErrors)
{
    const int n = static_cast<int>(block.size());
    const int e = ecCount;
    if (e < 1 || e > MaxEc || n <= e || n > 255)
        return -1;
    bool clean = false;
    const std::array<std::uint8_t, MaxEc> s = syndromes(block, e, clean);
    if (clean)
        return 0;
    if (maxErrors > e / 2)
        maxErrors = e / 2;

    std::array<std::uint8_t, MaxEc + 1> lambda{};
    const int len = berlekampMassey(s, e, lambda);
    if (len == 0 || len > maxErrors)
        return -1;

    // Omega(x) = S(x) Lambda(x) mod x^e, the error evaluator.
    std::array<std::uint8_t, MaxEc> omega{};
    for (int i = 0; i < e; ++i)
        for (int j = 0; j <= len && j <= i; ++j)
            omega[i] ^= mul(s[i - j], lambda[j]);

    // Chien search over the block's own positions: codeword i is the
    // coefficient of x^(n - 1 - i), so its locator is X = alpha^(n - 1 - i).
    // Forney: its error value is X Omega(1/X) / Lambda'(1/X), where the
    // formal derivative keeps only the odd terms (characteristic 2).
    std::vector<std::uint8_t> fixed(block.begin(), block.end());
    int found = 0;
    for (int i = 0; i < n; ++i) {
        const int power = n - 1 - i;
        const std::uint8_t xInv = alphaPow(-power);
        if (evaluate(std::span(lambda).first(len + 1), xInv) != 0)
            continue;
        std::uint8_t deriv = 0;
        for (int k = 1; k <= len; k += 2)
            deriv ^= mul(lambda[k], alphaPow(-power * (k - 1)));
        if (deriv == 0)
            return -1;
        const std::uint8_t value =
            mul(alphaPow(power), div(evaluate(std::span(omega).first(e), xInv), deriv));
        if (value == 0)
            return -1;
        fixed[i] ^= value;
        ++found;
    }
    // Fewer positions than the locator's degree: the roots lie outside this
    // shortened block, so the errors are more than it can correct.
    if (found != len)
        return -1;
    const std::array<std::uint8_t, MaxEc> check = syndromes(fixed, e, clean);
    (void)check;
    if (!clean)
        return -1;
    std::copy(fixed.begin(), fixed.end(), block.begin());
    return found;
}

}  // namespace qr

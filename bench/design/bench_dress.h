#pragma once
// The design the editing benchmarks work on: a PRO dress with long sleeves
// (the largest design) with random pixels, as a converted photo leaves it.

#include <random>

#include "design/uTobiMoriQR.h"

inline TMori BenchDress()
{
    constexpr int DressLongSleeves = 0;  // the record's kind byte
    TMori m{};
    std::mt19937 rng(11);
    TMoriColors codes{};
    for (int i = 0; i < 15; ++i)
        codes[std::size_t(i)] = 16 * i + 4;
    TMoriBody front{}, back{};
    TMoriSleeve right{}, left{};
    std::uniform_int_distribution<int> slot(0, 14);
    for (auto* grid : {&front, &back})
        for (auto& p : *grid)
            p = slot(rng);
    for (auto* grid : {&right, &left})
        for (auto& p : *grid)
            p = slot(rng);
    MoriSetProDesign(m, u"bench", codes, front, back, right, left);
    MoriSetProKind(m, DressLongSleeves);
    return m;
}

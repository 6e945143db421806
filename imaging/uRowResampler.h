#pragma once
// Resampling of a picture that arrives a row at a time (a photo decoded
// row by row), without holding it whole.

#include <memory>
#include <vector>

#include <QtGui/QImage>

#include "imaging/uResampleKernel.h"

// ResampleMapped(src, colMap, rowMap, dst, hlists, vlists) for a src of
// srcWidth x srcHeight pixels that arrives a row at a time, from the top, so
// that it need never be held whole: the result is the same to the bit. Its
// sums are kept for the whole destination at once, so it is meant for small
// destinations (a design's few thousand pixels).
class TRowResampler {
public:
    TRowResampler(int srcWidth, int srcHeight, const std::vector<int>& colMap, const std::vector<int>& rowMap,
                  const TCListList& hlists, const TCListList& vlists);
    ~TRowResampler();
    TRowResampler(TRowResampler&&) noexcept;
    TRowResampler& operator=(TRowResampler&&) noexcept;

    // The source rows read: FirstRow() up to EndRow() - 1 (some in between
    // may be skipped).
    [[nodiscard]] int FirstRow() const;
    [[nodiscard]] int EndRow() const;
    // Source row y, srcWidth ARGB32 pixels. Rows come in ascending order, each
    // once; rows it does not read may be left out.
    void AddRow(int y, const quint32* row);
    // hlists.size() x vlists.size() ARGB32 pixels, once every row it reads has
    // come; transparent black where ResampleMapped would write nothing (an
    // empty source or map).
    [[nodiscard]] QImage Result() const;

private:
    struct TState;
    std::unique_ptr<TState> d;
};

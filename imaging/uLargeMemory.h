#pragma once
// Memory for a picture-sized buffer that is written once through. A page of
// fresh memory costs a fault when it is first written: some 10 µs for each
// 4 KB page on a virtual machine whose page tables go through its host,
// 12 ms for the 3 MB a 12-megapixel photo takes decoded at a quarter. In 2 MB
// pages (where the system has them) the same costs well under a millisecond.

#include <cstddef>
#include <limits>
#include <memory>
#include <new>

#include <QtCore/QSize>
#include <QtGui/QImage>

// Buffers from this size on come from 2 MB-aligned mappings the system is
// asked to back with 2 MB pages; smaller ones from the usual heap.
inline constexpr std::size_t LargeMemoryBytes = 512 * 1024;

// bytes of memory (contents undefined), or null when there is none; freed
// with FreeLargeMemory and the same size.
[[nodiscard]] void* AllocateLargeMemory(std::size_t bytes) noexcept;
void FreeLargeMemory(void* p, std::size_t bytes) noexcept;

// An image of size and format (pixels undefined) on such memory; a null
// image when there is none. Copies share it as Qt's images share pixels.
[[nodiscard]] QImage LargeImage(QSize size, QImage::Format format);

// The same memory for a std::vector.
template <class T>
struct TLargeAllocator {
    using value_type = T;
    TLargeAllocator() = default;
    template <class U>
    TLargeAllocator(const TLargeAllocator<U>&) noexcept
    {
    }
    [[nodiscard]] T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        if (void* p = AllocateLargeMemory(n * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeLargeMemory(p, n * sizeof(T)); }
    friend bool operator==(const TLargeAllocator&, const TLargeAllocator&) { return true; }
};

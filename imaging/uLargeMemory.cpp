#include "imaging/uLargeMemory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZEMBRIK_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZEMBRIK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZEMBRIK_POISON(p, n) ((void)(p), (void)(n))
#define ZEMBRIK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;

// A large buffer's mapping: whole 2 MB pages, so that its last part is not
// left to small ones.
std::size_t mappedBytes(std::size_t bytes) { return (bytes + HugePage - 1) / HugePage * HugePage; }

// Whether a buffer of bytes is mapped (else from the heap): allocation and
// freeing must agree.
bool isMapped(std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    return bytes >= LargeMemoryBytes && bytes <= std::numeric_limits<std::size_t>::max() / 2;
#else
    (void)bytes;
    return false;
#endif
}

}  // namespace

void* AllocateLargeMemory(std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (isMapped(bytes)) {
        const std::size_t size = mappedBytes(bytes);
        // Mapped one page over and trimmed, so that it starts on a 2 MB boundary.
        void* raw = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        const auto at = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t start = (at + HugePage - 1) & ~std::uintptr_t(HugePage - 1);
        if (start > at)
            munmap(raw, start - at);
        if (const std::size_t tail = at + size + HugePage - (start + size))
            munmap(reinterpret_cast<void*>(start + size), tail);
        // Only advice: without 2 MB pages the memory is as any other.
        madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
        // The sanitiser's checks reach past the end as they do on the heap.
        ZEMBRIK_POISON(reinterpret_cast<char*>(start) + bytes, size - bytes);
        return reinterpret_cast<void*>(start);
    }
#endif
    return std::malloc(bytes ? bytes : 1);
}

void FreeLargeMemory(void* p, std::size_t bytes) noexcept
{
    if (!p)
        return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (isMapped(bytes)) {
        ZEMBRIK_UNPOISON(p, mappedBytes(bytes));
        munmap(p, mappedBytes(bytes));
        return;
    }
#endif
    std::free(p);
}

namespace {

struct TImageMemory {
    void* Data;
    std::size_t Bytes;
};

void freeImageMemory(void* info)
{
    auto* m = static_cast<TImageMemory*>(info);
    FreeLargeMemory(m->Data, m->Bytes);
    delete m;
}

}  // namespace

QImage LargeImage(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    // Rows as Qt lays them out: 32-bit aligned.
    const int depth = int(QImage::toPixelFormat(format).bitsPerPixel());
    if (depth <= 0 || size.width() > (std::numeric_limits<int>::max() - 31) / depth)
        return {};
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) >> 5) << 2;
    if (bytesPerLine > 0 && size.height() > std::numeric_limits<qsizetype>::max() / bytesPerLine)
        return {};
    const auto bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    void* data = AllocateLargeMemory(bytes);
    if (!data)
        return {};
    auto* info = new (std::nothrow) TImageMemory{data, bytes};
    if (!info) {
        FreeLargeMemory(data, bytes);
        return {};
    }
    QImage image(static_cast<uchar*>(data), size.width(), size.height(), bytesPerLine, format, freeImageMemory, info);
    if (image.isNull())
        freeImageMemory(info);
    return image;
}

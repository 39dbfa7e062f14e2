#include "LargePages.h"

#include <cstdint>
#include <new>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace LargePages {

namespace {

constexpr std::size_t Threshold = std::size_t(1) << 20;
constexpr std::size_t Page = std::size_t(2) << 20;

std::size_t rounded(std::size_t bytes)
{
    return (bytes + Page - 1) & ~(Page - 1);
}

} // namespace

#ifdef _WIN32
// Windows gives large pages only to accounts holding a special right; ordinary memory serves.
void *allocate(std::size_t bytes)
{
    return ::operator new(bytes);
}

void release(void *block, std::size_t bytes) noexcept
{
    (void)bytes;
    ::operator delete(block);
}
#else
void *allocate(std::size_t bytes)
{
    if (bytes < Threshold)
        return ::operator new(bytes);
    const std::size_t size = rounded(bytes);
    // One page more than needed, so that the block can start on a large page's boundary.
    void *mapped = ::mmap(nullptr, size + Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                          -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    auto *start = static_cast<char *>(mapped);
    auto *block = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(start) + Page - 1) &
                                           ~std::uintptr_t(Page - 1));
    if (block > start)
        ::munmap(start, std::size_t(block - start));
    const std::size_t tail = std::size_t(start + size + Page - (block + size));
    if (tail > 0)
        ::munmap(block + size, tail);
    // Without large pages (a kernel built without them, or switched off) the block is ordinary
    // memory; nothing else changes.
    (void)::madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void release(void *block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < Threshold)
        ::operator delete(block);
    else
        ::munmap(block, rounded(bytes));
}
#endif

} // namespace LargePages

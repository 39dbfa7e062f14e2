#pragma once

#include <cstddef>

// Memory for the megabytes of a whole data file, taken from the system in large (2 MB) pages
// where it gives them. Every 4 KB page that is touched for the first time costs a page fault, and
// on virtual machines that shadow their guests' page tables such a fault costs more than copying
// the page: a 20 MB buffer of small pages can take longer to fill than the disk takes to write it.
// Blocks below a megabyte come from the ordinary heap.
namespace LargePages {

// Throws std::bad_alloc when the system has no memory left.
void *allocate(std::size_t bytes);
// bytes is the size the block was allocated with.
void release(void *block, std::size_t bytes) noexcept;

// An allocator for the containers that hold a record per line or per group of a large file.
template<typename T> struct Allocator
{
    using value_type = T;

    Allocator() = default;
    template<typename U> Allocator(const Allocator<U> &) noexcept {}

    T *allocate(std::size_t n) { return static_cast<T *>(LargePages::allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { LargePages::release(p, n * sizeof(T)); }

    friend bool operator==(const Allocator &, const Allocator &) { return true; }
};

} // namespace LargePages

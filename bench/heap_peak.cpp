// Every allocation of the benchmark program goes through these, so the counts see the vectors
// the library allocates as well as the benchmark's own. The size of a freed block is asked of
// malloc, so unsized deletes count right.
#include "heap_peak.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> in_use{0};
std::atomic<std::size_t> peak{0};

void *counted(std::size_t size)
{
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    const std::size_t now = in_use += malloc_usable_size(block);
    for (std::size_t seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    return block;
}

void uncounted(void *block)
{
    if (block == nullptr)
        return;
    in_use -= malloc_usable_size(block);
    std::free(block);
}

}  // namespace

std::size_t heap_in_use() { return in_use.load(); }
std::size_t heap_peak() { return peak.load(); }
void heap_peak_reset() { peak.store(in_use.load()); }

void *operator new(std::size_t size) { return counted(size); }
void *operator new[](std::size_t size) { return counted(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return counted(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *block) noexcept { uncounted(block); }
void operator delete[](void *block) noexcept { uncounted(block); }
void operator delete(void *block, std::size_t) noexcept { uncounted(block); }
void operator delete[](void *block, std::size_t) noexcept { uncounted(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { uncounted(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { uncounted(block); }

/*
 * Replaces the global operator new and delete so a test can make every allocation fail from a
 * chosen call on. failNewFrom sets a shared countdown, and each new asks injectedFailure before
 * calling malloc. The nothrow forms turn the thrown std::bad_alloc into nullptr, and every delete
 * calls free to match malloc.
 */
#include "failing_new.h"

#include <cstdlib>
#include <new>

namespace vexa::testing {
namespace {

long newsUntilFailure = -1;

bool injectedFailure() {
    if (newsUntilFailure < 0)
        return false;
    // With failNewFrom(3), the first call counts 3 to 2 and the second 2 to 1. The third call
    // fails and leaves 1, so each later call fails too. Both 0 and 1 make the very next call fail.
    if (newsUntilFailure > 1) {
        --newsUntilFailure;
        return false;
    }
    newsUntilFailure = 1;
    return true;
}

void* allocate(std::size_t bytes) {
    // malloc(0) may return null, so a zero request takes one byte and only a real failure throws.
    void* block = injectedFailure() ? nullptr : std::malloc(bytes == 0 ? 1 : bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

void failNewFrom(long nth) {
    newsUntilFailure = nth;
}

} // namespace vexa::testing

// Every unaligned form, so that each new meets its own delete.
void* operator new(std::size_t bytes) {
    return vexa::testing::allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return vexa::testing::allocate(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return vexa::testing::allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
    return operator new(bytes, tag);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

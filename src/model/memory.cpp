/*
 * Wraps the C allocator so that every failed allocation or reallocation sets the Out of memory
 * code and returns null. It also keeps a running total of the usable bytes of live blocks. A
 * countdown shared by both paths can force failures for tests.
 */
#include "memory.h"

#include "error.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace vexa::model {
namespace {

long allocationsUntilFailure = -1;
std::size_t heldBytes = 0;

// Each call counts down by one; at 1 it stays at 1, so that call and every later one fail until a
// negative count is set. Example: nth 3 lets two calls succeed and fails the third and the rest.
bool injectedFailure() {
    if (allocationsUntilFailure < 0)
        return false;
    if (allocationsUntilFailure > 1) {
        --allocationsUntilFailure;
        return false;
    }
    allocationsUntilFailure = 1;
    return true;
}

} // namespace

void* allocateZeroed(std::size_t bytes) {
    void* block = injectedFailure() ? nullptr : std::calloc(1, bytes == 0 ? 1 : bytes);
    if (!block) {
        setError(ErrorCode::OutOfMemory);
        return nullptr;
    }
    heldBytes += malloc_usable_size(block);
    return block;
}

void* reallocateBlock(void* block, std::size_t bytes) {
    if (!block)
        return allocateZeroed(bytes);
    const std::size_t oldSize = malloc_usable_size(block);
    void* grown = injectedFailure() ? nullptr : std::realloc(block, bytes == 0 ? 1 : bytes);
    if (!grown) {
        setError(ErrorCode::OutOfMemory);
        return nullptr;
    }
    // The total uses the usable size the C library reports, which can be larger than the bytes
    // asked for.
    heldBytes = heldBytes - oldSize + malloc_usable_size(grown);
    return grown;
}

void freeBlock(void* block) {
    if (!block)
        return;
    heldBytes -= malloc_usable_size(block);
    std::free(block);
}

void failAllocationsFrom(long nth) { allocationsUntilFailure = nth; }

std::size_t bytesInUse() { return heldBytes; }

} // namespace vexa::model

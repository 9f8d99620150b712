#pragma once
// Every allocation of the model goes through this funnel, so that a failure always becomes
// the Out of memory code and tests can make the Nth allocation fail.

#include "error.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vexa::model {

// Zero-filled memory, or null with ErrorCode::OutOfMemory set.
void* allocateZeroed(std::size_t bytes);
// Grows or shrinks a block; on failure the old block is kept and null is returned.
void* reallocateBlock(void* block, std::size_t bytes);
void freeBlock(void* block);

// Test hook: the Nth allocation from now (1 = the next) and every later one fail.
// A negative count switches failures off.
void failAllocationsFrom(long nth);

// Bytes currently held through the funnel, as the C library counts them.
std::size_t bytesInUse();

// The standard containers report exhaustion by throwing std::bad_alloc. The engine's entry
// points (readers, writers, cell entry) run their work through this, so that exhaustion
// becomes the Out of memory code and the given failure answer, and no exception leaves them.
template <class Answer, class Work> Answer answerOutOfMemory(Answer failed, Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        setError(ErrorCode::OutOfMemory);
        return failed;
    }
}

template <class T, class... Args> T* createObject(Args&&... args) {
    void* memory = allocateZeroed(sizeof(T));
    if (!memory)
        return nullptr;
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T> void destroyObject(T* object) {
    if (!object)
        return;
    object->~T();
    freeBlock(object);
}

} // namespace vexa::model

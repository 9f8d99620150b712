#pragma once
// The growable array behind every list of the program (rows, the cells of a row, styles,
// fonts, names, ...). It holds plain records only: growth copies bytes and new elements are
// zero-filled. A failed allocation sets Out of memory and leaves the array unchanged, and
// while Out of memory is pending no element is stored.

#include "error.h"
#include "memory.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vexa::model {

template <class T> class GrowableArray {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved as bytes");

public:
    GrowableArray() = default;
    explicit GrowableArray(std::int32_t growStep) : step_(growStep) {}
    GrowableArray(const GrowableArray&) = delete;
    GrowableArray& operator=(const GrowableArray&) = delete;
    ~GrowableArray() { freeBlock(data_); }

    std::int32_t size() const { return size_; }
    std::int32_t capacity() const { return capacity_; }
    std::int32_t growStep() const { return step_; }
    void setGrowStep(std::int32_t step) { step_ = step; }
    bool empty() const { return size_ == 0; }

    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::int32_t i) {
        assert(i >= 0 && i < size_);
        return data_[i];
    }
    const T& operator[](std::int32_t i) const {
        assert(i >= 0 && i < size_);
        return data_[i];
    }

    // The step used when the array grows: its own, or size / 8 clamped to 4..1024.
    std::int32_t effectiveGrowStep() const {
        return step_ != 0 ? step_ : std::clamp<std::int32_t>(size_ / 8, 4, 1024);
    }

    // Makes room for n elements with the grow rule: max(capacity + step, n).
    bool reserve(std::int32_t n) {
        if (n <= capacity_)
            return true;
        return reallocateTo(std::max(capacity_ + effectiveGrowStep(), n));
    }

    // Makes room for exactly n elements (a first allocation of a row's cells).
    bool reserveExact(std::int32_t n) { return n <= capacity_ || reallocateTo(n); }

    // Sets the size; new elements are zero-filled.
    bool resize(std::int32_t n) {
        if (outOfMemoryPending() || !reserve(n))
            return false;
        if (n > size_)
            std::memset(static_cast<void*>(data_ + size_), 0, sizeof(T) * (n - size_));
        size_ = n;
        return true;
    }

    bool append(const T& value) {
        if (outOfMemoryPending() || !reserve(size_ + 1))
            return false;
        std::memcpy(static_cast<void*>(data_ + size_), &value, sizeof(T));
        ++size_;
        return true;
    }

    bool insertAt(std::int32_t index, const T& value) {
        assert(index >= 0 && index <= size_);
        if (outOfMemoryPending() || !reserve(size_ + 1))
            return false;
        std::memmove(static_cast<void*>(data_ + index + 1), data_ + index,
                     sizeof(T) * (size_ - index));
        std::memcpy(static_cast<void*>(data_ + index), &value, sizeof(T));
        ++size_;
        return true;
    }

    // Opens count zero-filled elements at the index; the elements from there on move up.
    bool insertZeroed(std::int32_t index, std::int32_t count) {
        assert(index >= 0 && index <= size_ && count >= 0);
        if (outOfMemoryPending() || !reserve(size_ + count))
            return false;
        std::memmove(static_cast<void*>(data_ + index + count), data_ + index,
                     sizeof(T) * (size_ - index));
        std::memset(static_cast<void*>(data_ + index), 0, sizeof(T) * count);
        size_ += count;
        return true;
    }

    // Removes count elements from the index on; the elements after them move down.
    void removeRange(std::int32_t index, std::int32_t count) {
        assert(index >= 0 && count >= 0 && index + count <= size_);
        std::memmove(static_cast<void*>(data_ + index), data_ + index + count,
                     sizeof(T) * (size_ - index - count));
        size_ -= count;
    }

    // Drops the elements from n on; a larger n changes nothing.
    void truncate(std::int32_t n) { size_ = std::min(size_, std::max<std::int32_t>(n, 0)); }

    void removeAt(std::int32_t index) {
        assert(index >= 0 && index < size_);
        std::memmove(static_cast<void*>(data_ + index), data_ + index + 1,
                     sizeof(T) * (size_ - index - 1));
        --size_;
    }

    void clear() {
        freeBlock(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    bool reallocateTo(std::int32_t newCapacity) {
        void* grown = reallocateBlock(data_, sizeof(T) * static_cast<std::size_t>(newCapacity));
        if (!grown)
            return false;
        data_ = static_cast<T*>(grown);
        std::memset(static_cast<void*>(data_ + capacity_), 0,
                    sizeof(T) * (newCapacity - capacity_));
        capacity_ = newCapacity;
        return true;
    }

    T* data_ = nullptr;
    std::int32_t size_ = 0;
    std::int32_t capacity_ = 0;
    std::int32_t step_ = 0;
};

} // namespace vexa::model

#pragma once

#include "engine/core/MemoryBudget.h"
#include "engine/core/String.h"
#include "engine/vm/RuntimeValues.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace Norv {

// How a stack entry gives up what it holds: array references are released, strings destroyed,
// plain values (reals, call frames) need nothing.
template <class T>
inline void disposeEntry(T& entry) {
    if constexpr (std::is_pointer_v<T>)
        release(entry);
    else if constexpr (std::is_same_v<T, String>)
        entry.~String();
}

// A contiguous growable stack of one value type. Entries are either trivially copyable or a
// String, which may be moved as raw bytes, so growth is a realloc.
// Capacity starts at 32 and grows by half; a request whose byte size would not fit in 32 bits
// fails with std::bad_alloc. Growth is charged to the running script's memory budget.
//
// Built with NORV_STACK_STRESS, every push and growth moves the entries to new storage, so that
// under AddressSanitizer any reference into a stack held across a push is reported. Stacks
// deeper than STRESS_DEPTH entries are left in place, which keeps deep recursion linear.
template <class T>
class VmStack {
public:
    static constexpr uint32_t INITIAL_CAPACITY = 32;

    VmStack() : items_(allocate(nullptr, INITIAL_CAPACITY)), capacity_(INITIAL_CAPACITY) {}
    VmStack(const VmStack&) = delete;
    VmStack& operator=(const VmStack&) = delete;
    ~VmStack() {
        truncate(0);
        std::free(items_);
    }

    // Takes the value by value: a caller pushing a copy of one of this stack's own entries has
    // made its copy before the growth below can move the entries.
    void push(T value) {
#ifdef NORV_STACK_STRESS
        relocate();
#endif
        if (count_ == capacity_) grow();
        new (items_ + count_) T(std::move(value));
        ++count_;
    }

    // Pushes a copy of this stack's entry `index` (a variable): the storage grows first and the
    // entry is read where it then lies, so no copy has to be held across the growth.
    void pushCopyOf(uint32_t index) {
#ifdef NORV_STACK_STRESS
        relocate();
#endif
        if (count_ == capacity_) grow();
        new (items_ + count_) T(items_[index]);
        if constexpr (std::is_pointer_v<T>) retain(items_[count_]);
        ++count_;
    }

    // Pushes one more holder of an array. The count is raised only once the push has
    // succeeded, so a failed growth leaves nothing to undo.
    void pushShared(T array) {
        static_assert(std::is_pointer_v<T>);
        push(array);
        retain(array);
    }

    // Moves the top entry out; for references the caller now owns the reference.
    T pop() {
        --count_;
        T value(std::move(items_[count_]));
        if constexpr (std::is_same_v<T, String>) items_[count_].~String();
        return value;
    }

    // Pops and disposes the top entry.
    void drop() {
        --count_;
        disposeEntry(items_[count_]);
    }

    T& top() { return items_[count_ - 1]; }
    T& at(uint32_t index) { return items_[index]; }
    const T& at(uint32_t index) const { return items_[index]; }
    // Entry `depth` below the top: fromTop(0) is the top.
    T& fromTop(uint32_t depth) { return items_[count_ - 1 - depth]; }
    uint32_t size() const { return count_; }
    uint32_t capacity() const { return capacity_; }
    // Direct access for the interpreter, which keeps the real stack's top in registers.
    T* data() { return items_; }
    void setSize(uint32_t n) {
        static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
        count_ = n;
    }

    // Disposes entries above `n`, from the top down.
    void truncate(uint32_t n) {
        if constexpr (std::is_trivially_destructible_v<T> && !std::is_pointer_v<T>)
            count_ = n < count_ ? n : count_;
        else
            while (count_ > n) drop();
    }

    // Adds `n` entries, each a copy of `fill` (for references, retained once per entry).
    void growBy(uint32_t n, const T& fill) {
        reserve(count_ + n);
        for (uint32_t i = 0; i < n; ++i) {
            if constexpr (std::is_pointer_v<T>) retain(fill);
            new (items_ + count_) T(fill);
            ++count_;
        }
    }

    // Makes room for `n` more entries, so that pushes up to that many need not check.
    void reserveRoom(uint32_t n) { reserve(uint64_t{count_} + n); }

    // Adds `n` entries without a defined value (reals only: the code clears them before use).
    void growUninitialized(uint32_t n) {
        static_assert(std::is_trivially_copyable_v<T>);
        reserve(count_ + n);
        count_ += n;
    }

private:
    void reserve(uint64_t wanted) {
#ifdef NORV_STACK_STRESS
        relocate();
#endif
        while (capacity_ < wanted) grow();
    }

    // Out of line: the push fast path must stay small enough to inline into the interpreter.
    [[gnu::noinline]] void grow() {
        uint64_t next = uint64_t{capacity_} + capacity_ / 2;
        size_t added = allocationCost(next * sizeof(T)) - allocationCost(capacity_ * sizeof(T));
        chargeMemory(added);
        try {
            items_ = allocate(items_, next);
        } catch (...) {
            refundMemory(added);
            throw;
        }
        capacity_ = static_cast<uint32_t>(next);
    }

#ifdef NORV_STACK_STRESS
    static constexpr uint32_t STRESS_DEPTH = 1024;

    void relocate() {
        if (count_ > STRESS_DEPTH) return;
        T* moved = allocate(nullptr, capacity_);
        std::memcpy(static_cast<void*>(moved), static_cast<void*>(items_), count_ * sizeof(T));
        std::free(items_);
        items_ = moved;
    }
#endif

    static T* allocate(T* old, uint64_t capacity) {
        if (capacity * sizeof(T) > UINT32_MAX) throw std::bad_alloc();
        void* memory = std::realloc(static_cast<void*>(old), capacity * sizeof(T));
        if (!memory) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    T* items_;
    uint32_t count_ = 0;
    uint32_t capacity_;
};

}  // namespace Norv

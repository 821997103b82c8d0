#pragma once

#include "engine/core/LargePages.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace Norv {

// What the allocator really hands out for a request of `bytes`: a block with a one-word header,
// rounded up to 16 bytes and at least 32; a request from 128 KiB on is mapped from the system
// as whole pages with a two-word header. Charging this rather than the bytes asked for keeps
// the process within the limit when a script holds millions of small values, where the
// headers and rounding would otherwise nearly double what it holds.
constexpr size_t allocationCost(size_t bytes) {
    constexpr size_t WORD = sizeof(size_t);
    constexpr size_t PAGE = 4096;
    constexpr size_t MAPPED_FROM = size_t{128} << 10;
    if (bytes > SIZE_MAX / 2) return bytes;  // beyond any budget either way
    if (bytes >= MAPPED_FROM) return (bytes + 2 * WORD + PAGE - 1) & ~(PAGE - 1);
    size_t block = (bytes + WORD + 15) & ~size_t{15};
    return block < 32 ? 32 : block;
}

// The bytes of script values that one run may hold: string buffers, array objects and their
// element storage, and the growth of the value and frame stacks. A script that asks for more
// gets std::bad_alloc, which ends the run with an internal-exception report and releases every
// value, long before the process itself runs out of memory. Every reference to a string or an
// array is stored in at least 8 counted bytes, so the limit also bounds how many references
// one value can have: below 16 GiB, 32-bit reference counts cannot overflow.
//
// Strings and arrays are created deep inside value operations and native handlers that have no
// budget parameter, so the budget of the running virtual machine is reached through a
// thread-local pointer, set by a Scope only while a run executes. Memory taken outside any run
// (compile-time constants, the registry's constants) is not counted.
//
// The budget also meters work: the interpreter reads the processor clock only every 1000
// instructions, and one instruction may copy or search a string of a gigabyte. Every charged
// byte, and every byte that a long search or comparison reads (noteWork), counts; after each
// WORK_QUANTUM bytes the run's work check (the time limit) is called, and may throw.
class MemoryBudget {
public:
    static constexpr uint64_t DEFAULT_LIMIT = uint64_t{2} << 30;
    // The largest limit that keeps reference counts safe (see above).
    static constexpr uint64_t MAX_LIMIT = (uint64_t{16} << 30) - (uint64_t{1} << 20);

    static constexpr uint64_t WORK_QUANTUM = uint64_t{32} << 20;
    using WorkCheck = void (*)(void* context);

    explicit MemoryBudget(uint64_t limitBytes, WorkCheck check = nullptr, void* context = nullptr)
        : limit_(limitBytes), workCheck_(check), workContext_(context) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    void charge(size_t bytes) {
        if (bytes > limit_ - used_) throw std::bad_alloc();
        used_ += bytes;
        addWork(bytes);
    }
    void addWork(uint64_t bytes) {
        work_ += bytes;
        if (work_ < WORK_QUANTUM) return;
        work_ = 0;
        if (workCheck_) checkWork();
    }
    // Whether a work check has thrown since the last call of this: a host that catches
    // everything may have swallowed the stop, which must still end the run.
    bool takeStopRaised() { return std::exchange(stopRaised_, false); }
    // Runs the work check at once; it throws if the run must stop.
    void checkWork();
    // Saturates: a value made outside the run may be freed during it without having been
    // charged.
    void refund(size_t bytes) { used_ -= bytes < used_ ? bytes : used_; }
    uint64_t used() const { return used_; }

    static MemoryBudget* current() { return current_; }

    // Makes `budget` the thread's current budget for the Scope's lifetime; null: none, for
    // values that belong to no running script (an instance being made or destroyed inside
    // another one's host function).
    class Scope {
    public:
        explicit Scope(MemoryBudget& budget) : Scope(&budget) {}
        explicit Scope(MemoryBudget* budget) : previous_(current_) { current_ = budget; }
        ~Scope() { current_ = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        MemoryBudget* previous_;
    };

private:
    friend class ScratchCharge;

    // constinit: known to need no initialisation at run time, so every access is a plain
    // thread-local load or store. Without it each access from another file first asks whether
    // an initialisation function exists, and GCC 12 at -O2 with UndefinedBehaviorSanitizer
    // takes that question's answer for the null check of the variable's address, reporting a
    // store to a null pointer that never happens.
    static constinit thread_local MemoryBudget* current_;
    uint64_t limit_;
    uint64_t used_ = 0;
    uint64_t scratch_ = 0;       // held for the temporary text being built (ScratchCharge)
    bool scratchHeld_ = false;   // a ScratchCharge owns that figure
    uint64_t work_ = 0;     // bytes of work since the last work check
    bool stopRaised_ = false;  // a work check threw (see takeStopRaised)
    WorkCheck workCheck_;
    void* workContext_;
};

inline void chargeMemory(size_t bytes) {
    if (MemoryBudget* budget = MemoryBudget::current()) budget->charge(bytes);
}

// Counts the bytes a long operation reads without allocating (a search, a comparison).
inline void noteWork(size_t bytes) {
    if (MemoryBudget* budget = MemoryBudget::current()) budget->addWork(bytes);
}

inline void refundMemory(size_t bytes) noexcept {
    if (MemoryBudget* budget = MemoryBudget::current()) budget->refund(bytes);
}

// Counts a temporary text that is assembled before it becomes a String (formatted numbers and
// arrays, case mapping), so that the text and its copy together stay within the budget: the
// owner (the outermost charge) lives until the copy exists. Nested charges for the same text
// (a row formatted inside a matrix) share one figure, which the owner gives back.
class ScratchCharge {
public:
    ScratchCharge() : budget_(MemoryBudget::current()), owner_(budget_ && !budget_->scratchHeld_) {
        if (owner_) budget_->scratchHeld_ = true;
    }
    ~ScratchCharge() {
        if (!owner_) return;
        budget_->refund(budget_->scratch_);
        budget_->scratch_ = 0;
        budget_->scratchHeld_ = false;
    }
    ScratchCharge(const ScratchCharge&) = delete;
    ScratchCharge& operator=(const ScratchCharge&) = delete;

    // Raises the charge to what the text's storage costs.
    void cover(const std::string& text) { coverBytes(textCost(text.capacity())); }

    // Makes room in `text` for `more` bytes. Growth is charged before it happens: for the old
    // and the new storage together while the text moves, then for the new storage alone.
    void makeRoom(std::string& text, size_t more);

private:
    static size_t textCost(size_t capacity) { return allocationCost(capacity + 1); }
    void coverBytes(uint64_t bytes) {
        if (!budget_ || bytes <= budget_->scratch_) return;
        budget_->charge(bytes - budget_->scratch_);
        budget_->scratch_ = bytes;
    }

    MemoryBudget* budget_;
    bool owner_;
};

// A charge for storage allocated outside the budget's allocators, held while it lives: each
// entry is the byte size of one allocation.
class HeldCharge {
public:
    explicit HeldCharge(std::initializer_list<size_t> allocations) {
        for (size_t bytes : allocations)
            if (bytes > 0) cost_ += allocationCost(bytes);
        chargeMemory(cost_);
    }
    ~HeldCharge() { refundMemory(cost_); }
    HeldCharge(const HeldCharge&) = delete;
    HeldCharge& operator=(const HeldCharge&) = delete;

private:
    size_t cost_ = 0;
};

template <class Vector>
size_t vectorBytes(const Vector& v) {
    return v.capacity() * sizeof(typename Vector::value_type);
}

// Storage from malloc, charged to the current budget at the allocator's cost. A request over
// the budget fails before anything is allocated.
void* allocateCharged(size_t bytes);
void freeCharged(void* memory, size_t bytes) noexcept;

// The allocator of array element storage: the storage of LargePageAllocator, with each
// allocation charged to the current budget.
template <class T>
struct BudgetAllocator {
    using value_type = T;

    BudgetAllocator() noexcept = default;
    template <class U>
    BudgetAllocator(const BudgetAllocator<U>&) noexcept {}

    // The alignment of a large region costs address space only: its slack is never touched.
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        chargeMemory(allocationCost(n * sizeof(T)));
        try {
            return LargePageAllocator<T>().allocate(n);
        } catch (...) {
            refundMemory(allocationCost(n * sizeof(T)));
            throw;
        }
    }

    void deallocate(T* p, size_t n) noexcept {
        LargePageAllocator<T>().deallocate(p, n);
        refundMemory(allocationCost(n * sizeof(T)));
    }

    friend bool operator==(const BudgetAllocator&, const BudgetAllocator&) { return true; }
};

}  // namespace Norv

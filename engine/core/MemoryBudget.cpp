/*
 * Slow paths of the budget's accounting: memory is charged before it is allocated, so a request
 * over the limit throws with nothing taken.
 */
#include "engine/core/MemoryBudget.h"

#include <algorithm>
#include <cstdlib>

namespace Norv {

constinit thread_local MemoryBudget* MemoryBudget::current_ = nullptr;

void MemoryBudget::checkWork() {
    try {
        workCheck_(workContext_);
    } catch (...) {
        stopRaised_ = true;
        throw;
    }
}

void ScratchCharge::makeRoom(std::string& text, size_t more) {
    if (more <= text.capacity() - text.size()) return;
    // At least doubles, so repeated small appends rarely move the text: 90 bytes in a capacity of
    // 100, plus 20 more, asks for 200.
    size_t wanted = std::max(text.size() + more, 2 * text.capacity());
    if (!budget_) {
        text.reserve(wanted);
        return;
    }
    uint64_t moving = budget_->scratch_ + textCost(wanted);
    coverBytes(moving);
    // If this throws, scratch_ still holds the larger figure, which the owning charge refunds when
    // destroyed.
    text.reserve(wanted);
    budget_->scratch_ = textCost(text.capacity());
    budget_->refund(moving - std::min(moving, budget_->scratch_));
}

void* allocateCharged(size_t bytes) {
    size_t cost = allocationCost(bytes);
    chargeMemory(cost);
    if (void* memory = std::malloc(bytes)) return memory;
    refundMemory(cost);
    throw std::bad_alloc();
}

void freeCharged(void* memory, size_t bytes) noexcept {
    std::free(memory);
    refundMemory(allocationCost(bytes));
}

}  // namespace Norv

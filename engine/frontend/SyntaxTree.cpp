#include "engine/frontend/SyntaxTree.h"

#include "engine/core/LargePages.h"
#include "engine/core/MemoryBudget.h"
#include "engine/core/OptimisationSwitch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

BatchObject::BatchObject(Norv::Batch& batch, Destroy destroy) {
    next() = batch.objects;
    destroyer() = destroy;
    batch.objects = this;
}


namespace Norv {

namespace {

// A small script's tree fits in the first region. Every later region is one large page, as
// aligned storage of that size is served by one.
constexpr std::size_t FIRST_REGION_BYTES = std::size_t{64} << 10;

}  // namespace

bool earlyTreeReleaseWanted() {
    static const bool wanted = optimisationWanted("NORV_TREE_RELEASE");
    return wanted;
}

void* Batch::allocateSlowly(std::size_t size) {
    if (size > blockSize) {
        ownAllocations_.reserve(ownAllocations_.size() + 1);  // cannot fail after the allocation
        chargeMemory(size);
        void* storage = ::operator new(size);
        ownAllocations_.push_back(storage);
        return storage;
    }
    openBlock();
    return allocate(size);
}

void Batch::openBlock() {
    std::size_t blockBytes = roundUp8(BLOCK_HEADER_BYTES + blockSize);
    if (regions_.empty() || regions_.back().size - regionUsed_ < blockBytes) openRegion(blockBytes);
    void* block = static_cast<char*>(regions_.back().storage) + regionUsed_;
    regionUsed_ += blockBytes;
    *static_cast<void**>(block) = currentBlock;  // the link to the previous block
    currentBlock = block;
    used = 0;
}

void Batch::openRegion(std::size_t blockBytes) {
    std::size_t size = std::max(regions_.empty() ? FIRST_REGION_BYTES : LARGE_PAGE_BYTES, blockBytes);
    regions_.reserve(regions_.size() + 1);  // cannot fail after the allocation
    chargeMemory(size);
    std::size_t start = regions_.empty() ? 0 : regions_.back().start + regions_.back().size;
    regions_.push_back({allocateRegion(size), size, start});
    regionUsed_ = 0;
}

// Objects are asked for in allocation order, mostly, so the search starts in the region of
// the last answer: a script's tree has a region for every 2 MiB, and a statement or function
// is asked for each time one is generated.
Batch::Mark Batch::markOf(const void* object) const {
    auto at = reinterpret_cast<std::uintptr_t>(object);
    std::size_t first = std::max(lastMarked_, releasedUpTo_);
    for (std::size_t step = 0; step < regions_.size(); ++step) {
        std::size_t index = first + step < regions_.size() ? first + step : first + step - regions_.size();
        auto start = reinterpret_cast<std::uintptr_t>(regions_[index].storage);
        if (regions_[index].storage != nullptr && at >= start && at < start + regions_[index].size) {
            lastMarked_ = index;
            return {index, at - start};
        }
    }
    return {};
}

Batch::Mark Batch::mark() const {
    if (currentBlock == nullptr) return {};
    return markOf(static_cast<char*>(currentBlock) + BLOCK_HEADER_BYTES + used);
}

void Batch::releaseBefore(Mark mark) {
    passed_ = std::max(passed_, bytesBefore(mark));
    if (objects != nullptr) return;
    for (; releasedUpTo_ < std::min(mark.region, regions_.size()); ++releasedUpTo_) freeRegion(regions_[releasedUpTo_]);
    if (mark.region == 0 || mark.region >= regions_.size()) return;
    Region& region = regions_[mark.region];
    std::size_t front = mark.offset & ~(RELEASE_STEP - 1);
    if (front <= region.releasedFront) return;
    giveBack(region, region.releasedFront, front - region.releasedFront);
    region.releasedFront = front;
}

void Batch::releaseUnused() {
    if (regions_.size() < 2) return;
    Region& region = regions_.back();
    giveBack(region, regionUsed_, region.size - regionUsed_);
    regionUsed_ = region.size;
}

void Batch::giveBack(Region& region, std::size_t offset, std::size_t bytes) {
    std::size_t given = discardPages(static_cast<char*>(region.storage) + offset, bytes);
    refundMemory(given);
    region.givenBack += given;
}

void Batch::freeRegion(Region& region) {
    releaseRegion(region.storage, region.size);
    refundMemory(region.size - region.givenBack);
    region.storage = nullptr;
}

// Linked objects never own each other, so destroying them one by one from the list head is
// complete and needs no recursion however deep the tree is.
void Batch::clear() {
    while (objects != nullptr) {
        BatchObject* object = objects;
        objects = object->next();
        object->destroyer()(object);
    }
    for (void* storage : ownAllocations_) ::operator delete(storage);
    ownAllocations_.clear();
    for (const Region& region : regions_)
        if (region.storage != nullptr) releaseRegion(region.storage, region.size);
    regions_.clear();
    releasedUpTo_ = 1;
    lastMarked_ = 0;
    passed_ = 0;
    regionUsed_ = 0;
    currentBlock = nullptr;
    used = blockSize;
}

// The whole length goes in the word just before the node; the word before it pads the node
// to the batch's alignment.
void* AbstractSyntaxTree_Node::allocateWithLongLength(Batch& batch, std::size_t size, uint32_t length) {
    auto* storage = static_cast<char*>(batch.allocate(2 * sizeof(uint32_t) + size)) + 2 * sizeof(uint32_t);
    std::memcpy(storage - sizeof length, &length, sizeof length);
    return storage;
}

LoopExits& AbstractSyntaxTree_Node_Loop::exits(Batch& batch) {
    if (exits_ == nullptr) exits_ = new (batch.allocate(sizeof(LoopExits))) LoopExits{};
    return *exits_;
}

}  // namespace Norv

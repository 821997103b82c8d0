#include "engine/frontend/SyntaxTree.h"

#include <new>

BatchObject::BatchObject(Norv::Batch& batch) : next(batch.objects) { batch.objects = this; }

void* BatchObject::operator new(std::size_t size, Norv::Batch& batch) { return batch.allocate(size); }

namespace Norv {

namespace {

// Each block starts with the link to the block allocated before it; objects follow.
struct BlockHeader {
    void* previous;
};

constexpr std::size_t roundUp8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

char* payloadOf(void* block) { return static_cast<char*>(block) + sizeof(BlockHeader); }

}  // namespace

void* Batch::allocate(std::size_t size) {
    if (size > blockSize) {
        ownAllocations_.reserve(ownAllocations_.size() + 1);  // cannot fail after the allocation
        void* storage = ::operator new(size);
        ownAllocations_.push_back(storage);
        return storage;
    }
    if (used + size > blockSize) {
        void* block = ::operator new(sizeof(BlockHeader) + blockSize);
        static_cast<BlockHeader*>(block)->previous = currentBlock;
        currentBlock = block;
        used = 0;
    }
    void* storage = payloadOf(currentBlock) + used;
    used += static_cast<uint32_t>(roundUp8(size));
    return storage;
}

// Nodes never own each other, so destroying them one by one from the list head is complete
// and needs no recursion however deep the tree is.
void Batch::clear() {
    while (objects != nullptr) {
        BatchObject* object = objects;
        objects = object->next;
        delete object;
    }
    for (void* storage : ownAllocations_) ::operator delete(storage);
    ownAllocations_.clear();
    while (currentBlock != nullptr) {
        void* previous = static_cast<BlockHeader*>(currentBlock)->previous;
        ::operator delete(currentBlock);
        currentBlock = previous;
    }
    used = blockSize;
}

}  // namespace Norv

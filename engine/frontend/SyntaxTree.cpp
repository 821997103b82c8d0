#include "engine/frontend/SyntaxTree.h"

// Placeholder until the batch allocator lands.
BatchObject::BatchObject(Norv::Batch& batch) : next(batch.objects) { batch.objects = this; }
void* BatchObject::operator new(std::size_t size, Norv::Batch& batch) { return batch.allocate(size); }

namespace Norv {
void* Batch::allocate(std::size_t size) { return ::operator new(size); }
void Batch::clear() {}
}  // namespace Norv

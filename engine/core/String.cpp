#include "engine/core/String.h"

#include "engine/core/MemoryBudget.h"
#include "engine/core/Utf8.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace Norv {

String::String(std::string_view utf8)
    : String(utf8, static_cast<uint32_t>(Utf8::charCount(utf8))) {}

String::String(std::string_view utf8, uint32_t charCount) {
    if (utf8.empty()) return;
    buffer_ = allocate(utf8.size(), charCount);
    std::memcpy(buffer_->bytes, utf8.data(), utf8.size());
}

size_t String::bufferBytes(uint32_t byteSize) {
    return byteSize == 0 ? 0 : offsetof(Buffer, bytes) + size_t{byteSize} + 1;
}

String::Buffer* String::allocate(size_t byteSize, uint32_t charCount) {
    if (byteSize > UINT32_MAX - 64) throw std::length_error("string too long");
    size_t bytes = bufferBytes(static_cast<uint32_t>(byteSize));
    chargeMemory(bytes);
    auto* buffer = static_cast<Buffer*>(std::malloc(bytes));
    if (!buffer) {
        refundMemory(bytes);
        throw std::bad_alloc();
    }
    buffer->refCount = 1;
    buffer->byteSize = static_cast<uint32_t>(byteSize);
    buffer->charCount = charCount;
    buffer->bytes[byteSize] = '\0';
    return buffer;
}

void String::release() noexcept {
    if (buffer_ && --buffer_->refCount == 0) {
        refundMemory(bufferBytes(buffer_->byteSize));
        std::free(buffer_);
    }
    buffer_ = nullptr;
}

}  // namespace Norv

#include "engine/core/String.h"

#include "engine/core/MemoryBudget.h"
#include "engine/core/Utf8.h"

#include <algorithm>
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

size_t String::bufferBytes(uint32_t capacity) {
    return capacity == 0 ? 0 : offsetof(Buffer, bytes) + size_t{capacity} + 1;
}

String::Buffer* String::allocate(size_t byteSize, uint32_t charCount, size_t capacity) {
    constexpr size_t MAX_BYTES = UINT32_MAX - 64;
    if (byteSize > MAX_BYTES) throw std::length_error("string too long");
    capacity = std::min(capacity, MAX_BYTES);
    size_t bytes = bufferBytes(static_cast<uint32_t>(capacity));
    chargeMemory(bytes);
    auto* buffer = static_cast<Buffer*>(std::malloc(bytes));
    if (!buffer) {
        refundMemory(bytes);
        throw std::bad_alloc();
    }
    buffer->refCount = 1;
    buffer->byteSize = static_cast<uint32_t>(byteSize);
    buffer->charCount = charCount;
    buffer->capacity = static_cast<uint32_t>(capacity);
    buffer->bytes[byteSize] = '\0';
    return buffer;
}

void String::append(const String& tail) {
    if (tail.empty()) return;
    if (empty()) {
        *this = tail;
        return;
    }
    size_t size = size_t{byteSize()} + tail.byteSize();
    uint32_t chars = length() + tail.length();
    if (buffer_->refCount == 1 && size <= buffer_->capacity) {
        std::memcpy(buffer_->bytes + buffer_->byteSize, tail.data(), tail.byteSize());
        buffer_->byteSize = static_cast<uint32_t>(size);
        buffer_->charCount = chars;
        buffer_->bytes[size] = '\0';
        return;
    }
    Buffer* grown = allocate(size, chars, size + std::min(size / 2, APPEND_SPARE));
    std::memcpy(grown->bytes, data(), byteSize());
    std::memcpy(grown->bytes + byteSize(), tail.data(), tail.byteSize());
    release();
    buffer_ = grown;
}

void String::destroy(Buffer* buffer) noexcept {
    refundMemory(bufferBytes(buffer->capacity));
    std::free(buffer);
}

}  // namespace Norv

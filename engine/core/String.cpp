/*
 * Creates string buffers, handles the appends that the inline path turns down, and frees buffers.
 * The size charged in allocate and the size given back in destroy both come from bufferBytes and
 * the capacity stored in the buffer, so that field must not change in between.
 */
#include "engine/core/String.h"

#include "engine/core/MemoryBudget.h"
#include "engine/core/Utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace Norv {

String::String(std::string_view utf8)
    : String(utf8, static_cast<uint32_t>(Utf8::charCount(utf8))) {}

String::String(std::string_view utf8, uint32_t charCount) {
    if (utf8.empty()) return;
    buffer_ = allocate(utf8.size(), utf8.size());
    byteSize_ = static_cast<uint32_t>(utf8.size());
    charCount_ = charCount;
    std::memcpy(buffer_->bytes, utf8.data(), utf8.size());
}

size_t String::bufferBytes(uint32_t capacity) {
    return capacity == 0 ? 0 : offsetof(Buffer, bytes) + size_t{capacity} + 1;
}

String::Buffer* String::allocate(size_t byteSize, size_t capacity) {
    constexpr size_t MAX_BYTES = UINT32_MAX - 64;
    if (byteSize > MAX_BYTES) throw std::length_error("string too long");
    // Near the limit only the spare room is cut, since the text itself was checked above.
    capacity = std::min(capacity, MAX_BYTES);
    auto* buffer = static_cast<Buffer*>(allocateCharged(bufferBytes(static_cast<uint32_t>(capacity))));
    buffer->refCount = 1;
    buffer->used = static_cast<uint32_t>(byteSize);
    buffer->capacity = static_cast<uint32_t>(capacity);
    buffer->bytes[byteSize] = '\0';
    return buffer;
}

void String::appendElsewhere(const String& tail) {
    if (tail.empty()) return;
    if (empty()) {
        *this = tail;
        return;
    }
    // A value that holds its buffer alone is the only one that could see the bytes past its
    // end, so those are free to overwrite.
    if (buffer_->refCount == 1) buffer_->used = byteSize_;
    if (fitsAtEnd(tail)) {
        writeAtEnd(tail);
        return;
    }
    // Added as size_t, so that a sum beyond 32 bits reaches allocate's length check instead of
    // wrapping.
    size_t size = size_t{byteSize_} + tail.byteSize_;
    uint32_t chars = charCount_ + tail.charCount_;  // taken first: the tail may be this value
    // A result of 100 bytes gets room for 150. If this throws, the value still holds its old text.
    Buffer* grown = allocate(size, size + std::min(size / 2, APPEND_SPARE));
    std::memcpy(grown->bytes, data(), byteSize_);
    std::memcpy(grown->bytes + byteSize_, tail.data(), tail.byteSize_);
    // Released only after both copies, because the tail may live in this same buffer.
    release();
    buffer_ = grown;
    byteSize_ = static_cast<uint32_t>(size);
    charCount_ = chars;
}

void String::destroy(Buffer* buffer) noexcept { freeCharged(buffer, bufferBytes(buffer->capacity)); }

}  // namespace Norv

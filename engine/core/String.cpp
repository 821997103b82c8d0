#include "engine/core/String.h"

#include "engine/core/Utf8.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace Norv {

String::String(std::string_view utf8) {
    assign(utf8, {}, static_cast<uint32_t>(Utf8::charCount(utf8)));
}

String::String(std::string_view utf8, uint32_t charCount) { assign(utf8, {}, charCount); }

String::String(std::string_view first, std::string_view second, uint32_t charCount) {
    assign(first, second, charCount);
}

size_t String::bufferBytes(uint32_t byteSize) {
    return byteSize == 0 ? 0 : offsetof(Buffer, bytes) + size_t{byteSize} + 1;
}

void String::assign(std::string_view first, std::string_view second, uint32_t charCount) {
    size_t size = first.size() + second.size();
    if (size == 0) return;
    if (size > UINT32_MAX - 64) throw std::length_error("string too long");
    auto* buffer = static_cast<Buffer*>(std::malloc(bufferBytes(static_cast<uint32_t>(size))));
    if (!buffer) throw std::bad_alloc();
    buffer->refCount = 1;
    buffer->byteSize = static_cast<uint32_t>(size);
    buffer->charCount = charCount;
    if (!first.empty()) std::memcpy(buffer->bytes, first.data(), first.size());
    if (!second.empty()) std::memcpy(buffer->bytes + first.size(), second.data(), second.size());
    buffer->bytes[size] = '\0';
    buffer_ = buffer;
}

void String::release() noexcept {
    if (buffer_ && --buffer_->refCount == 0) std::free(buffer_);
    buffer_ = nullptr;
}

}  // namespace Norv

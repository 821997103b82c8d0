#include "engine/core/String.h"

#include "engine/core/Utf8.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace Norv {

String::String(std::string_view utf8) {
    assign(utf8, static_cast<uint32_t>(Utf8::charCount(utf8)));
}

String::String(std::string_view utf8, uint32_t charCount) { assign(utf8, charCount); }

size_t String::bufferBytes(uint32_t byteSize) {
    return byteSize == 0 ? 0 : offsetof(Buffer, bytes) + size_t{byteSize} + 1;
}

void String::assign(std::string_view utf8, uint32_t charCount) {
    if (utf8.empty()) return;
    if (utf8.size() > UINT32_MAX - 64) throw std::length_error("string too long");
    auto* buffer = static_cast<Buffer*>(std::malloc(bufferBytes(static_cast<uint32_t>(utf8.size()))));
    if (!buffer) throw std::bad_alloc();
    buffer->refCount = 1;
    buffer->byteSize = static_cast<uint32_t>(utf8.size());
    buffer->charCount = charCount;
    std::memcpy(buffer->bytes, utf8.data(), utf8.size());
    buffer->bytes[utf8.size()] = '\0';
    buffer_ = buffer;
}

void String::release() noexcept {
    if (buffer_ && --buffer_->refCount == 0) std::free(buffer_);
    buffer_ = nullptr;
}

}  // namespace Norv

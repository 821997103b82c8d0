#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Norv {

// The engine's string value: immutable UTF-8 text in a shared, reference-counted buffer that
// also caches the number of characters. Copying a String copies one pointer and bumps a plain
// (non-atomic) count, so loads, stores and pushes of strings never copy characters. The empty
// string holds no buffer at all. A String is one pointer and can be moved as raw bytes, which
// the value stacks rely on when they grow.
class String {
public:
    String() noexcept = default;
    explicit String(std::string_view utf8);
    // When the caller already knows the character count, it is not counted again.
    String(std::string_view utf8, uint32_t charCount);
    // The concatenation of two texts, written straight into the new buffer.
    String(std::string_view first, std::string_view second, uint32_t charCount);

    String(const String& other) noexcept : buffer_(other.buffer_) {
        if (buffer_) ++buffer_->refCount;
    }
    String(String&& other) noexcept : buffer_(other.buffer_) { other.buffer_ = nullptr; }
    String& operator=(const String& other) noexcept {
        String copy(other);
        swap(copy);
        return *this;
    }
    String& operator=(String&& other) noexcept {
        String moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~String() { release(); }

    void swap(String& other) noexcept { std::swap(buffer_, other.buffer_); }

    std::string_view view() const {
        return buffer_ ? std::string_view(buffer_->bytes, buffer_->byteSize) : std::string_view();
    }
    std::string str() const { return std::string(view()); }
    const char* data() const { return buffer_ ? buffer_->bytes : ""; }
    uint32_t byteSize() const { return buffer_ ? buffer_->byteSize : 0; }
    // Number of characters (code points).
    uint32_t length() const { return buffer_ ? buffer_->charCount : 0; }
    bool empty() const { return buffer_ == nullptr; }

    // Byte-wise order, which for UTF-8 is code-point order.
    friend bool operator==(const String& a, const String& b) {
        return a.buffer_ == b.buffer_ || a.view() == b.view();
    }
    friend std::strong_ordering operator<=>(const String& a, const String& b) {
        return a.view().compare(b.view()) <=> 0;
    }

    // Bytes held by the buffer (for memory accounting); 0 for the empty string.
    static size_t bufferBytes(uint32_t byteSize);

private:
    struct Buffer {
        uint32_t refCount;
        uint32_t byteSize;
        uint32_t charCount;
        char bytes[1];
    };

    void assign(std::string_view first, std::string_view second, uint32_t charCount);
    void release() noexcept;

    Buffer* buffer_ = nullptr;
};

}  // namespace Norv

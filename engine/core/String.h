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

    // A string of `byteSize` bytes that `fill` writes in place (given a char*). Long results are
    // built straight into their buffer instead of being assembled elsewhere and copied, which
    // would need twice the memory.
    template <class Fill>
    static String build(size_t byteSize, uint32_t charCount, Fill fill) {
        String s;
        if (byteSize == 0) return s;
        s.buffer_ = allocate(byteSize, charCount);
        fill(s.buffer_->bytes);
        return s;
    }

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

    // Appends `tail`. A buffer that no other String shares and that has room is extended in
    // place; otherwise the result moves to a new buffer with room to spare. So a chain of
    // concatenations onto a temporary, a + b + c + d, copies the growing text a few times
    // rather than once per operator, while a shared buffer is never changed.
    void append(const String& tail);

    // Byte-wise order, which for UTF-8 is code-point order.
    friend bool operator==(const String& a, const String& b) {
        return a.buffer_ == b.buffer_ || a.view() == b.view();
    }
    friend std::strong_ordering operator<=>(const String& a, const String& b) {
        return a.view().compare(b.view()) <=> 0;
    }

    // Bytes held by a buffer with room for `capacity` bytes (for memory accounting); 0 for
    // the empty string.
    static size_t bufferBytes(uint32_t capacity);

private:
    struct Buffer {
        uint32_t refCount;
        uint32_t byteSize;
        uint32_t charCount;
        uint32_t capacity;  // bytes it can hold, the terminator not counted
        char bytes[1];
    };
    // Room to spare given to the result of an append, at most this much.
    static constexpr size_t APPEND_SPARE = size_t{1} << 20;

    // A buffer holding `byteSize` (> 0) bytes, terminated, with room for `capacity` (at least
    // `byteSize`); counted against the memory budget.
    static Buffer* allocate(size_t byteSize, uint32_t charCount, size_t capacity);
    static Buffer* allocate(size_t byteSize, uint32_t charCount) { return allocate(byteSize, charCount, byteSize); }
    // Inline, since strings are dropped everywhere and most drops free nothing; freeing is out
    // of line.
    void release() noexcept {
        if (buffer_ && --buffer_->refCount == 0) destroy(buffer_);
        buffer_ = nullptr;
    }
    static void destroy(Buffer* buffer) noexcept;

    Buffer* buffer_ = nullptr;
};

}  // namespace Norv

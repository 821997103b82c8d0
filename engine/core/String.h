#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Norv {

// The engine's string value: immutable UTF-8 text in a shared, reference-counted buffer. The
// value itself holds the buffer pointer, its byte size and its number of characters; copying a
// String copies those and bumps a plain (non-atomic) count, so loads, stores and pushes of
// strings never copy characters. The empty string holds no buffer at all. A String can be
// moved as raw bytes, which the value stacks rely on when they grow.
//
// Because each value knows its own size, several values may share one buffer as prefixes of
// its text: bytes past a value's end are invisible to it. That lets a concatenation write the
// right operand straight after the left one when the left one ends where the buffer's text
// ends, even while a variable still holds the left operand, which makes `s = s + t` in a loop
// cost the length of t rather than of s.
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
        s.buffer_ = allocate(byteSize, byteSize);
        s.byteSize_ = static_cast<uint32_t>(byteSize);
        s.charCount_ = charCount;
        fill(s.buffer_->bytes);
        return s;
    }

    String(const String& other) noexcept
        : buffer_(other.buffer_), byteSize_(other.byteSize_), charCount_(other.charCount_) {
        if (buffer_) ++buffer_->refCount;
    }
    String(String&& other) noexcept
        : buffer_(other.buffer_), byteSize_(other.byteSize_), charCount_(other.charCount_) {
        other.buffer_ = nullptr;
        other.byteSize_ = 0;
        other.charCount_ = 0;
    }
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

    void swap(String& other) noexcept {
        std::swap(buffer_, other.buffer_);
        std::swap(byteSize_, other.byteSize_);
        std::swap(charCount_, other.charCount_);
    }

    std::string_view view() const { return std::string_view(data(), byteSize_); }
    std::string str() const { return std::string(view()); }
    // The bytes, not necessarily followed by a NUL: another value may extend the shared text.
    const char* data() const { return buffer_ ? buffer_->bytes : ""; }
    uint32_t byteSize() const { return byteSize_; }
    // Number of characters (code points).
    uint32_t length() const { return charCount_; }
    bool empty() const { return buffer_ == nullptr; }

    // Appends `tail`. When this value's text ends where its buffer's text ends and the buffer
    // has room, the tail is written in place; the bytes other values see are never changed.
    // Otherwise the result moves to a new buffer with room to spare. So repeated
    // concatenation onto one string copies the growing text a few times rather than once per
    // operator. The usual case, a short tail written in place, is inline.
    void append(const String& tail) {
        if (!appendsInPlace(tail)) appendElsewhere(tail);
    }
    // append's usual case alone, which allocates nothing and so cannot fail: false, with
    // nothing changed, when the append needs more.
    bool appendsInPlace(const String& tail) {
        if (!buffer_ || !tail.buffer_ || !fitsAtEnd(tail)) return false;
        writeAtEnd(tail);
        return true;
    }
    // appendsInPlace for a tail of one one-byte character, given as that byte: the tail's own
    // buffer is not looked at.
    bool appendsByteInPlace(char byte) {
        if (!buffer_ || buffer_->used != byteSize_ || buffer_->capacity == byteSize_) return false;
        buffer_->bytes[byteSize_] = byte;
        ++charCount_;
        endAt(byteSize_ + 1);
        return true;
    }

    // Byte-wise order, which for UTF-8 is code-point order.
    friend bool operator==(const String& a, const String& b) {
        return (a.buffer_ == b.buffer_ && a.byteSize_ == b.byteSize_) || a.view() == b.view();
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
        uint32_t used;      // bytes written: the end of the longest value sharing the buffer
        uint32_t capacity;  // bytes it can hold, the terminator not counted
        char bytes[1];
    };
    // Room to spare given to the result of an append, at most this much.
    static constexpr size_t APPEND_SPARE = size_t{1} << 20;

    // A buffer for `byteSize` (> 0) bytes, terminated, with room for `capacity` (at least
    // `byteSize`); counted against the memory budget.
    static Buffer* allocate(size_t byteSize, size_t capacity);
    // Whether this value's text ends where its buffer's text ends and `tail` fits after it.
    bool fitsAtEnd(const String& tail) const {
        return buffer_->used == byteSize_ && tail.byteSize_ <= buffer_->capacity - byteSize_;
    }
    // Writes the tail (not empty) after this value's text in its buffer, which fitsAtEnd
    // allowed. The tail may be a prefix of this very buffer; it ends where the copy begins. A
    // single byte (a space, a character taken out of a string) is common enough to spare the
    // call.
    void writeAtEnd(const String& tail) {
        if (tail.byteSize_ == 1)
            buffer_->bytes[byteSize_] = tail.buffer_->bytes[0];
        else
            std::memcpy(buffer_->bytes + byteSize_, tail.buffer_->bytes, tail.byteSize_);
        charCount_ += tail.charCount_;
        endAt(byteSize_ + tail.byteSize_);
    }
    // Makes `size` this value's size and its buffer's text, appended to in place.
    void endAt(uint32_t size) {
        byteSize_ = size;
        buffer_->used = size;
        buffer_->bytes[size] = '\0';
    }
    // append's other cases: an empty side, a buffer held alone whose text another value had
    // extended, a tail that does not fit.
    void appendElsewhere(const String& tail);
    // Inline, since strings are dropped everywhere and most drops free nothing; freeing is out
    // of line.
    void release() noexcept {
        if (buffer_ && --buffer_->refCount == 0) destroy(buffer_);
        buffer_ = nullptr;
        byteSize_ = 0;
        charCount_ = 0;
    }
    static void destroy(Buffer* buffer) noexcept;

    Buffer* buffer_ = nullptr;
    uint32_t byteSize_ = 0;
    uint32_t charCount_ = 0;
};

}  // namespace Norv

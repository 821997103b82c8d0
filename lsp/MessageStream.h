#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The protocol's framing over a pair of file descriptors: each message is a block of header
// lines ("Content-Length: N", optionally "Content-Type: ..."), an empty line, and N bytes of
// JSON.
namespace Norv::Lsp {

// The largest message body read; a longer one is skipped unread and reported as malformed.
inline constexpr size_t MAX_MESSAGE_BYTES = size_t{64} << 20;

class MessageReader {
public:
    enum class Status { Message, Malformed, End };
    struct Result {
        Status status = Status::End;
        std::string body;     // the message, for Status::Message
        std::string problem;  // what was wrong, for Status::Malformed
    };

    explicit MessageReader(int fd) : fd_(fd) {}

    // Blocks until a whole message, a malformed one (its bytes are consumed, so reading goes on
    // with the next header), or the end of input. A body too long to keep is reported at once
    // and skipped unread by the next call.
    Result read();
    // Whether bytes wait in the reader's own buffer, which a wait on the descriptor cannot see.
    bool hasBufferedInput() const { return start_ < buffer_.size(); }
    // Waits up to `timeoutMs` (-1: without limit) for input; false when the time ran out.
    bool waitForInput(int timeoutMs) const;

private:
    enum class Line { Complete, TooLong, End };

    Line readHeaderLine(std::string& line);
    bool skipBody(size_t length);
    bool fill();

    int fd_;
    std::string buffer_;
    size_t start_ = 0;
    size_t unreadBody_ = 0;
};

class MessageWriter {
public:
    explicit MessageWriter(int fd) : fd_(fd) {}
    // False once the reader has gone (the descriptor failed); the server then stops.
    bool write(std::string_view body);

private:
    bool writeAll(std::string_view bytes);

    int fd_;
};

}  // namespace Norv::Lsp

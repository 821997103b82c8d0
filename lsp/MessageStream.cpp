/*
 * Frames messages over file descriptors. The reader gathers bytes in a buffer, with start_ marking
 * the first one not yet consumed; header lines, skipped bodies and kept bodies all advance that
 * mark. read() takes in a block of headers, then the body whose length they give, and tries to
 * leave the stream at the next message even when this one is malformed. The writer puts a length
 * header before each body and repeats partial writes until the whole is sent.
 */
#include "lsp/MessageStream.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <optional>
#include <poll.h>
#include <utility>
#include <unistd.h>

namespace Norv::Lsp {

namespace {

constexpr size_t MAX_HEADER_LINE = 8192;
constexpr size_t READ_CHUNK = 65536;

constexpr const char* MISSING_LENGTH = "The message has no valid Content-Length header.";
constexpr const char* BAD_HEADER = "The message has a malformed header line.";
constexpr const char* TOO_LONG = "The message is longer than the server accepts.";
constexpr const char* TRUNCATED = "The input ended inside a message.";

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The whole text must be digits that fit size_t: "12x", "-1", an empty text and an overflowing
// number are all refused.
std::optional<size_t> parseLength(std::string_view text) {
    size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

// Drops the consumed bytes, then blocks until more arrive. False means the end of input or a
// failed read. Since start_ returns to 0, positions in the buffer taken before the call no longer
// hold.
bool MessageReader::fill() {
    buffer_.erase(0, start_);
    start_ = 0;
    char chunk[READ_CHUNK];
    for (;;) {
        ssize_t count = ::read(fd_, chunk, sizeof chunk);
        if (count > 0) {
            buffer_.append(chunk, static_cast<size_t>(count));
            return true;
        }
        // A signal interrupted the read before any data came; try again.
        if (count < 0 && errno == EINTR) continue;
        return false;
    }
}

// A header line without its "\r\n" (a bare "\n" is accepted too). An overlong line is consumed
// through its end and reported as such, so a stream without line breaks cannot fill memory.
MessageReader::Line MessageReader::readHeaderLine(std::string& line) {
    line.clear();
    bool tooLong = false;
    for (;;) {
        size_t newline = buffer_.find('\n', start_);
        size_t end = newline == std::string::npos ? buffer_.size() : newline;
        // The limit applies to the line gathered over several fills. Once it is passed nothing
        // more is kept, but the search for the line's end goes on.
        if (!tooLong && line.size() + (end - start_) <= MAX_HEADER_LINE) line.append(buffer_, start_, end - start_);
        else tooLong = true;
        if (newline != std::string::npos) {
            start_ = newline + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return tooLong ? Line::TooLong : Line::Complete;
        }
        // The rest of the buffer is dealt with, so fill() can discard it.
        start_ = buffer_.size();
        if (!fill()) return Line::End;
    }
}

// Discards the body as it arrives, so even a huge one takes little memory. False when the input
// ends first.
bool MessageReader::skipBody(size_t length) {
    while (length > 0) {
        if (start_ == buffer_.size() && !fill()) return false;
        size_t taken = std::min(length, buffer_.size() - start_);
        start_ += taken;
        length -= taken;
    }
    return true;
}

MessageReader::Result MessageReader::read() {
    // Finishes skipping a body that the previous call reported as too long. The count is cleared
    // in the same step, so it is skipped only once.
    if (unreadBody_ > 0 && !skipBody(std::exchange(unreadBody_, 0))) return {Status::End, {}, {}};
    std::optional<size_t> length;
    const char* problem = nullptr;
    std::string line;
    bool sawHeader = false;
    for (;;) {
        Line status = readHeaderLine(line);
        if (status == Line::End) return {Status::End, {}, {}};
        // A bad line does not end the block: the remaining headers may still give the length
        // needed to step over the body.
        if (status == Line::TooLong) {
            sawHeader = true;
            problem = BAD_HEADER;
            continue;
        }
        if (line.empty()) {
            if (sawHeader) break;
            continue;  // blank lines between messages are harmless
        }
        sawHeader = true;
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            problem = BAD_HEADER;
            continue;
        }
        // If the header is repeated the last one counts, and an invalid value clears an earlier
        // valid one.
        if (equalsIgnoringCase(trimmed(std::string_view(line).substr(0, colon)), "Content-Length"))
            length = parseLength(trimmed(std::string_view(line).substr(colon + 1)));
    }
    // Without a length the body's end is unknown, so the next call reads on right after the empty
    // line.
    if (!length) return {Status::Malformed, {}, problem ? problem : MISSING_LENGTH};
    // Checked before the body is gathered, so the announced size alone cannot make the buffer
    // grow.
    if (*length > MAX_MESSAGE_BYTES) {
        unreadBody_ = *length;
        return {Status::Malformed, {}, TOO_LONG};
    }
    // The difference is the number of unread bytes, which stays right when fill() moves start_
    // back to 0.
    while (buffer_.size() - start_ < *length)
        if (!fill()) return {Status::Malformed, {}, TRUNCATED};
    Result result{Status::Message, buffer_.substr(start_, *length), {}};
    start_ += *length;
    // Reported only now that the body is consumed, so the next call starts at the next header.
    if (problem) return {Status::Malformed, {}, problem};
    return result;
}

// A closed input also counts as ready; the read that follows then reports the end.
bool MessageReader::waitForInput(int timeoutMs) const {
    pollfd descriptor{fd_, POLLIN, 0};
    for (;;) {
        int ready = ::poll(&descriptor, 1, timeoutMs);
        if (ready >= 0) return ready > 0;
        if (errno != EINTR) return true;  // let the read report the failure
    }
}

// One call may take only part of the bytes, so the loop goes on with the rest.
bool MessageWriter::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t count = ::write(fd_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

bool MessageWriter::write(std::string_view body) {
    // The length counts the body's bytes, not its characters.
    std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return writeAll(header) && writeAll(body);
}

}  // namespace Norv::Lsp


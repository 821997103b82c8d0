#include "cli/OutputWriter.h"

namespace Norv::Cli {

OutputWriter::OutputWriter(std::FILE* stream) : stream_(stream) { buffer_.reserve(FLUSH_SIZE); }

OutputWriter::~OutputWriter() { flush(); }

void OutputWriter::writeLine(std::string_view text) {
    // A line longer than the buffer goes out directly instead of growing the buffer to its size.
    if (text.size() >= FLUSH_SIZE) {
        flush();
        std::fwrite(text.data(), 1, text.size(), stream_);
        std::fputc('\n', stream_);
        return;
    }
    buffer_.append(text);
    buffer_ += '\n';
    if (buffer_.size() >= FLUSH_SIZE) flush();
}

void OutputWriter::flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stream_);
    std::fflush(stream_);
    buffer_.clear();
}

}  // namespace Norv::Cli

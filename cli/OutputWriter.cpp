#include "cli/OutputWriter.h"

#include "norv/Engine.h"

#include <cerrno>

namespace Norv::Cli {

namespace {

// A long text goes out in pieces of this size, each noted as work of the run.
constexpr size_t WRITE_PIECE = size_t{1} << 20;

}  // namespace

OutputWriter::OutputWriter(std::FILE* stream) : stream_(stream) { buffer_.reserve(FLUSH_SIZE); }

OutputWriter::~OutputWriter() { flush(); }

void OutputWriter::write(std::string_view text) {
    // A text longer than the buffer goes out directly instead of growing the buffer to its size.
    if (text.size() >= FLUSH_SIZE) {
        flush();
        writeDirect(text);
        return;
    }
    buffer_.append(text);
    if (buffer_.size() >= FLUSH_SIZE) flush();
}

void OutputWriter::writeLine(std::string_view text) {
    write(text);
    write("\n");
}

bool OutputWriter::flush() {
    writeDirect(buffer_);
    buffer_.clear();
    if (!failed() && std::fflush(stream_) != 0) noteFailure();
    return !failed();
}

void OutputWriter::writeDirect(std::string_view text) {
    while (!text.empty() && !failed()) {
        std::string_view piece = text.substr(0, WRITE_PIECE);
        noteHostWork(piece.size());
        if (std::fwrite(piece.data(), 1, piece.size(), stream_) != piece.size()) noteFailure();
        text.remove_prefix(piece.size());
    }
}

void OutputWriter::noteFailure() { error_ = errno != 0 ? errno : EIO; }

}  // namespace Norv::Cli

#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace Norv::Cli {

// Collects what the script prints and writes it to a stream in large chunks: a script that
// prints in a tight loop would otherwise spend its time in one write per line. The owner
// flushes before reporting an error, so nothing printed before a failure is lost.
//
// A write that fails (a full disk, a reader that closed the pipe) is remembered, and a print
// that meets it ends the run: output that cannot be delivered must not be reported as success.
class OutputWriter {
public:
    explicit OutputWriter(std::FILE* stream);
    ~OutputWriter();
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    void write(std::string_view text);
    // Appends `text` followed by a line feed.
    void writeLine(std::string_view text);
    // Writes out what is buffered; false when this or any earlier write failed.
    bool flush();

    bool failed() const { return error_ != 0; }
    // The system's error number of the first failed write (0 while none failed).
    int error() const { return error_; }

private:
    static constexpr size_t FLUSH_SIZE = size_t{1} << 16;

    // Writes straight to the stream, a long text in pieces, each noted as work of the run so
    // that the time limit holds while a long text is written.
    void writeDirect(std::string_view text);
    void noteFailure();

    std::FILE* stream_;
    std::string buffer_;
    int error_ = 0;
};

}  // namespace Norv::Cli

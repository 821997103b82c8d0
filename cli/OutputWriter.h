#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace Norv::Cli {

// Collects what the script prints and writes it to a stream in large chunks: a script that
// prints in a tight loop would otherwise spend its time in one write per line. The owner
// flushes before reporting an error, so nothing printed before a failure is lost.
class OutputWriter {
public:
    explicit OutputWriter(std::FILE* stream);
    ~OutputWriter();
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    // Appends `text` followed by a line feed.
    void writeLine(std::string_view text);
    void flush();

private:
    static constexpr size_t FLUSH_SIZE = size_t{1} << 16;

    std::FILE* stream_;
    std::string buffer_;
};

}  // namespace Norv::Cli

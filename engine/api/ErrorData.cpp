#include "engine/api/ErrorData.h"

#include "engine/core/Utf8.h"

namespace Norv {

namespace {

constexpr std::string_view ERROR_PREFIX = "Error: ";

struct LineColumn {
    uint32_t line = 1;
    uint32_t column = 0;
};

// Counted as the report's excerpt counts them: a line ends at a line feed or a carriage return,
// and lines are numbered by their line feeds.
LineColumn lineColumnOf(std::string_view source, uint32_t pos) {
    LineColumn at;
    uint32_t lineStart = 0;
    uint32_t index = 0;
    for (size_t b = 0; b < source.size() && index < pos; b = Utf8::nextChar(source, b), ++index) {
        char c = source[b];
        if (c == '\n' || c == '\r') lineStart = index + 1;
        at.line += c == '\n';
    }
    at.column = index - lineStart;
    return at;
}

}  // namespace

// The report's text is "Error: ", the message, a blank line, then the rest.
Error errorFromReport(ErrorReport report, std::string_view source) {
    Error error;
    std::string_view text = report.text;
    size_t end = text.find("\n\n");
    error.message = text.substr(ERROR_PREFIX.size(), end - ERROR_PREFIX.size());
    error.position = report.pos;
    error.length = report.length;
    LineColumn at = lineColumnOf(source, report.pos);
    error.line = at.line;
    error.column = at.column;
    error.trace = std::move(report.trace);
    error.text = std::move(report.text);
    return error;
}

Error usageError(const char* message) {
    Error error;
    error.message = message;
    error.text = std::string(ERROR_PREFIX) + message;
    return error;
}

}  // namespace Norv

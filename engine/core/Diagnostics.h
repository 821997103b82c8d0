#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Norv {

// A stretch of the source text in characters (code points) from the start of the whole text.
struct SourcePosition {
    uint32_t pos = 0;
    uint32_t length = 0;
};

// A compile-time error. The message is one of the fixed, statically stored sentences declared
// next to the code that raises it; the exception never owns or formats it.
class ParseErrorException {
public:
    ParseErrorException(const char* text, SourcePosition at)
        : message(text), pos(at.pos), length(at.length) {}

    const char* message;
    uint32_t pos;
    uint32_t length;
};

// The compile-time report of memory running out (the budget of the compilation, or the
// system's) while the token or node at its position is being built: the same words as the
// run-time report of an allocation failure.
inline constexpr const char* OUT_OF_MEMORY = "Internal exception (std::bad_alloc).";

// A run-time error. It carries no position: the interpreter supplies the executing instruction's.
class RuntimeErrorException {
public:
    explicit RuntimeErrorException(const char* text) : message(text) {}

    const char* message;
};

// How a failed compile or run reaches its caller: the complete text, ready to show, and the
// offending stretch.
struct ErrorReport {
    std::string text;
    uint32_t pos = 0;
    uint32_t length = 0;
    // A run-time error's call trace as listed in the text, outermost first: the function names,
    // and "..." where a deep trace leaves out its middle.
    std::vector<std::string> trace;
};

// "Line n, pos c:\n", the offending line without its indentation, "\n", and a caret line under
// the stretch. `source` is UTF-8; `pos` and `length` count characters.
std::string excerpt(std::string_view source, uint32_t pos, uint32_t length);

// The text of a compile-time error: "Error: ", the message, a blank line, the excerpt.
std::string compileErrorText(std::string_view source, const ParseErrorException& error);

}  // namespace Norv

#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Norv {

// A failed compile, run or call, as data. `text` is the whole report as the runner prints it:
// "Error: ", the message, a blank line, the call trace and the marked source line.
struct Error {
    std::string message;  // the sentence alone, such as "Index out of bounds."
    std::string text;
    // The offending stretch of the source in characters (code points), and where it starts:
    // line from 1, column from 0 in characters. All 0 for an error that has no place in the
    // source (a function the host asked for that does not exist).
    uint32_t position = 0;
    uint32_t length = 0;
    uint32_t line = 0;
    uint32_t column = 0;
    // The script functions that were running, outermost first, as the text lists them: the
    // main code is not listed, and a trace deeper than 20 functions shows its first and last
    // 10 with "..." between.
    std::vector<std::string> trace;
};

// What a host function throws to fail the run with its own message; the report points at the
// script's call of the host function, as for a built-in's error.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value or the error that took its place.
template <class T>
class Result {
public:
    Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : outcome_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return outcome_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    T& value() { return std::get<0>(outcome_); }
    const T& value() const { return std::get<0>(outcome_); }
    // Only when not ok().
    const Error& error() const { return std::get<1>(outcome_); }

private:
    std::variant<T, Error> outcome_;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

}  // namespace Norv

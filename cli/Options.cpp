/*
 * Turns the command-line arguments into a ParsedOptions holding either usable options or one error
 * message, and supplies the help text. parseOptions creates an ArgumentReader for a single read,
 * which walks the arguments with a shared cursor and sorts them into script names and options. An
 * option that needs a value may advance that cursor itself. Errors are recorded in the result
 * rather than thrown, and the first one ends the walk. Whether a script is required is checked
 * last, because the action may come after the file name.
 */
#include "cli/Options.h"

#include "cli/SourceFile.h"
#include "norv/Engine.h"

#include <array>
#include <string_view>

namespace Norv::Cli {

namespace {

// 2147 s is 2,147,000,000 microseconds, just below the signed maximum of 2,147,483,647; 2148 s
// would exceed it.
constexpr int MAX_TIME_LIMIT = 2147;  // the run limit in microseconds must fit in 32 signed bits
constexpr uint64_t MEBIBYTE = uint64_t{1} << 20;
// The division rounds down, so a count accepted against this bound cannot exceed the engine's
// limit when multiplied back into bytes.
constexpr uint64_t MAX_MEMORY_LIMIT_MIB = RunOptions::MAX_MEMORY_LIMIT / MEBIBYTE;

struct ActionFlag {
    std::string_view name;
    Action action;
};

constexpr std::array<ActionFlag, 5> ACTION_FLAGS{{
    {"--check", Action::Check},
    {"--disassemble", Action::Disassemble},
    {"--reference", Action::Reference},
    {"--help", Action::Help},
    {"--version", Action::Version},
}};

std::string quoted(std::string_view text) {
    std::string result(1, '\'');
    result.append(text);
    result += '\'';
    return result;
}

// A plain decimal number from `low` to `high`: digits only, no sign, no blanks.
std::optional<uint64_t> wholeNumber(std::string_view text, uint64_t low, uint64_t high) {
    // Ten characters are enough for 4294967295, the largest seed, and keep the sum below far from
    // overflowing 64 bits. Leading zeros count towards the ten.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // For "42" the value goes 0, 4, 42.
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

bool needsScript(Action action) {
    return action == Action::Run || action == Action::Check || action == Action::Disassemble;
}

// Walks the arguments once; the first problem found is the one reported.
class ArgumentReader {
public:
    // Keeps only a reference, so the argument vector must outlive the reader.
    explicit ArgumentReader(const std::vector<std::string>& arguments) : args(arguments) {}

    ParsedOptions read() {
        while (next < args.size() && result.error.empty()) readArgument(args[next++]);
        if (result.error.empty()) checkScript();
        return result;
    }

private:
    void readArgument(const std::string& arg) {
        // A lone "-" is a script name meaning standard input, not an option. After "--" everything
        // is a script name, even "--check".
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') return addScript(arg);
        if (arg == "--") {
            optionsEnded = true;
            return;
        }
        size_t equals = arg.find('=');
        // Without "=", find returns npos and substr keeps the whole argument. "--seed=7" splits
        // into "--seed" and "7", while "--seed=" gives a value that is present but empty, which
        // the number check then rejects.
        std::string_view name = std::string_view(arg).substr(0, equals);
        std::optional<std::string_view> value;
        if (equals != std::string::npos) value = std::string_view(arg).substr(equals + 1);
        readOption(name, value);
    }

    void readOption(std::string_view name, std::optional<std::string_view> value) {
        // The options that take a value must be handled before the check that refuses one.
        if (name == "--time-limit") return readTimeLimit(takeValue(name, value));
        if (name == "--seed") return readSeed(takeValue(name, value));
        if (name == "--memory-limit") return readMemoryLimit(takeValue(name, value));
        if (value) return fail("option " + quoted(name) + " takes no value");
        if (name == "--timing") {
            result.options.timing = true;
            return;
        }
        for (const ActionFlag& flag : ACTION_FLAGS)
            if (name == flag.name) return setAction(flag);
        fail("unknown option " + quoted(name));
    }

    // The value written after "=", or else the next argument.
    std::optional<std::string_view> takeValue(std::string_view name,
                                              std::optional<std::string_view> value) {
        // The cursor already stands past the option, so this takes the following argument and
        // keeps the main loop from reading it again. It is taken whatever it looks like: in
        // "--seed --timing" the value is "--timing", which then fails as a number.
        if (!value && next < args.size()) value = args[next++];
        if (!value) fail("option " + quoted(name) + " needs a value");
        return value;
    }

    void readTimeLimit(std::optional<std::string_view> text) {
        // No value means takeValue has already recorded the error.
        if (!text) return;
        std::optional<uint64_t> seconds = wholeNumber(*text, 1, MAX_TIME_LIMIT);
        if (!seconds)
            return fail("invalid time limit " + quoted(*text) + ": expected whole seconds from 1 to 2147");
        result.options.timeLimitSeconds = static_cast<int>(*seconds);
    }

    void readMemoryLimit(std::optional<std::string_view> text) {
        if (!text) return;
        std::optional<uint64_t> mebibytes = wholeNumber(*text, 1, MAX_MEMORY_LIMIT_MIB);
        if (!mebibytes)
            return fail("invalid memory limit " + quoted(*text) + ": expected whole MiB from 1 to " +
                        std::to_string(MAX_MEMORY_LIMIT_MIB));
        result.options.memoryLimitBytes = *mebibytes * MEBIBYTE;
    }

    void readSeed(std::optional<std::string_view> text) {
        if (!text) return;
        std::optional<uint64_t> seed = wholeNumber(*text, 0, UINT32_MAX);
        if (!seed)
            return fail("invalid seed " + quoted(*text) + ": expected a whole number from 0 to 4294967295");
        result.options.seed = static_cast<uint32_t>(*seed);
    }

    void setAction(const ActionFlag& flag) {
        // Repeating the same action is accepted, as in "--check --check"; two different ones are
        // refused, with both named in the message.
        if (actionFlag && actionFlag->action != flag.action)
            return fail("options " + quoted(actionFlag->name) + " and " + quoted(flag.name) +
                        " cannot be combined");
        actionFlag = &flag;
        result.options.action = flag.action;
    }

    void addScript(const std::string& arg) {
        // An empty file name stands for no script seen so far.
        if (!result.options.file.empty())
            return fail("unexpected argument " + quoted(arg) + ": only one script file is allowed");
        result.options.file = arg;
    }

    void checkScript() {
        bool hasScript = !result.options.file.empty();
        if (needsScript(result.options.action) && !hasScript) fail("no script file given");
        // The dereference relies on setAction: the default action needs a script, so one that
        // doesn't can only have come from a flag, which set actionFlag too.
        if (!needsScript(result.options.action) && hasScript)
            fail("option " + quoted(actionFlag->name) + " takes no script file");
    }

    void fail(std::string message) {
        // Keeps the earliest message, so a later failure cannot replace it.
        if (result.error.empty()) result.error = std::move(message);
    }

    const std::vector<std::string>& args;
    // Index of the next unread argument, advanced by both read and takeValue.
    size_t next = 0;
    bool optionsEnded = false;
    // Points into ACTION_FLAGS, which lives as long as the program; null until an action flag is
    // seen.
    const ActionFlag* actionFlag = nullptr;
    ParsedOptions result;
};

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) { return ArgumentReader(args).read(); }

std::string usageText() {
    // Built from the constant that also bounds readSource, so the help follows a change to it. The
    // ranges and defaults written out in the text below have to be updated by hand.
    std::string maxScript = std::to_string(MAX_SOURCE_MIB) + " MiB";
    return "Usage: norv [options] FILE\n"
           "Compiles and runs the script in FILE ('-' reads standard input), at most " + maxScript + ".\n"
           "\n"
           "Options:\n"
           "  --check               compile only: print nothing and exit 0 on success\n"
           "  --time-limit SECONDS  processor-time limit of the run, whole seconds 1..2147 (default 5)\n"
           "  --memory-limit MIB    bytes the script's values may hold, whole MiB 1..16383\n"
           "                        (default 2048)\n"
           "  --seed N              seed the random generator as if the clock read N milliseconds\n"
           "                        (0..4294967295); without it the clock seeds it\n"
           "  --timing              also write \"Parsed in N ms.\" and \"Executed in N ms.\" to stderr\n"
           "  --disassemble         print the compiled program instead of running it\n"
           "  --reference           print the reference of operators, functions and constants\n"
           "  --help                print this text\n"
           "  --version             print the version\n"
           "\n"
           "Exit status: 0 success, 1 compile error, 2 run-time error or time-out, 64 usage error\n"
           "(also a script longer than " + maxScript + "), 65 input is not valid UTF-8, 66 the file cannot be\n"
           "read, 74 output could not be written (quietly when the reader closed the pipe).\n";
}

}  // namespace Norv::Cli

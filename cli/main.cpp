// norv: compiles and runs one script from a file or standard input, writing what the script
// prints to standard output and any error report to standard error.
#include "cli/Options.h"
#include "cli/OutputWriter.h"
#include "cli/SourceFile.h"
#include "engine/core/Utf8.h"
#include "engine/vm/Disassembler.h"
#include "library/Builtins.h"
#include "library/Random.h"
#include "library/ReferenceText.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace Norv::Cli {

namespace {

// Exit statuses, following the conventional values for usage, data and input errors.
enum ExitStatus : int {
    SUCCESS = 0,
    COMPILE_ERROR = 1,
    RUN_ERROR = 2,
    USAGE_ERROR = 64,
    INVALID_UTF8 = 65,
    UNREADABLE_FILE = 66,
    INTERNAL_ERROR = 70,
};

// Wall-clock milliseconds for the --timing lines.
class Stopwatch {
public:
    unsigned long long elapsedMs() const {
        auto elapsed = std::chrono::steady_clock::now() - start_;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        return static_cast<unsigned long long>(ms);
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void writeOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void writeError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

void writeTiming(const Options& options, const char* what, const Stopwatch& watch) {
    if (options.timing) std::fprintf(stderr, "%s in %llu ms.\n", what, watch.elapsedMs());
}

// The registry scripts see: every built-in, then print, which takes the last native index.
void registerPrint(Builtins& builtins, OutputWriter& output) {
    builtins.addFunction("print", output.printHandler(), Type::Void, {Type::String});
}

// Loads the script and refuses text that is not UTF-8, since every position the engine reports
// counts characters of a valid UTF-8 text.
int loadSource(const std::string& file, std::string& source) {
    std::string reason;
    if (!readSource(file, source, reason)) {
        writeError("norv: cannot read " + displayName(file) + ": " + reason);
        return UNREADABLE_FILE;
    }
    size_t bad = Utf8::firstInvalidByte(source);
    if (bad == source.size()) return SUCCESS;
    writeError("norv: " + displayName(file) +
               " is not valid UTF-8: invalid byte sequence at byte offset " + std::to_string(bad));
    return INVALID_UTF8;
}

int execute(const Options& options, Program& program, OutputWriter& output) {
    if (options.seed)
        seedRandomFrom(*options.seed);
    else
        seedRandom();
    ErrorReport report;
    Stopwatch watch;
    bool ok = run(program, options.timeLimitSeconds, report, options.memoryLimitBytes);
    output.flush();
    if (!ok) {
        writeError(report.text);
        return RUN_ERROR;
    }
    writeTiming(options, "Executed", watch);
    return SUCCESS;
}

int compileAndRun(const Options& options) {
    std::string source;
    if (int status = loadSource(options.file, source); status != SUCCESS) return status;

    OutputWriter output(stdout);
    Builtins builtins;
    registerPrint(builtins, output);
    Program program;
    ErrorReport report;
    Stopwatch watch;
    if (!builtins.compile(source, program, report, options.memoryLimitBytes)) {
        writeError(report.text);
        return COMPILE_ERROR;
    }
    writeTiming(options, "Parsed", watch);
    if (options.action == Action::Check) return SUCCESS;
    if (options.action == Action::Disassemble) {
        writeOut(disassemble(program));
        return SUCCESS;
    }
    return execute(options, program, output);
}

int printReference() {
    OutputWriter output(stdout);
    Builtins builtins;
    registerPrint(builtins, output);
    writeOut(referenceText(builtins));
    return SUCCESS;
}

int perform(const Options& options) {
    switch (options.action) {
    case Action::Help:
        writeOut(usageText());
        return SUCCESS;
    case Action::Version:
        writeOut("norv " NORV_VERSION "\n");
        return SUCCESS;
    case Action::Reference:
        return printReference();
    default:
        return compileAndRun(options);
    }
}

}  // namespace

}  // namespace Norv::Cli

int main(int argc, char** argv) {
    using namespace Norv::Cli;
    ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        writeError("norv: " + parsed.error + " (see 'norv --help')");
        return USAGE_ERROR;
    }
    // The engine reports every script error itself; only a failure outside any script run
    // (such as memory running out while compiling) gets here.
    try {
        return perform(parsed.options);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        writeError(std::string("norv: internal error: ") + e.what());
        return INTERNAL_ERROR;
    }
}

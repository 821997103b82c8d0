// norv: compiles and runs one script from a file or standard input, writing what the script
// prints to standard output and any error report to standard error.
#include "cli/Options.h"
#include "cli/OutputWriter.h"
#include "cli/SourceFile.h"
#include "norv/Norv.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

namespace Norv::Cli {

namespace {

// Exit statuses, following the conventional values for usage, data, input and output errors.
enum ExitStatus : int {
    SUCCESS = 0,
    COMPILE_ERROR = 1,
    RUN_ERROR = 2,
    USAGE_ERROR = 64,
    INVALID_UTF8 = 65,
    UNREADABLE_FILE = 66,
    INTERNAL_ERROR = 70,
    OUTPUT_FAILED = 74,
};

// Wall-clock milliseconds for the --timing lines. The clock is read only when they are wanted:
// its first reading costs a page fault, a noticeable part of checking a short script.
class Stopwatch {
public:
    explicit Stopwatch(const Options& options) : timing_(options.timing) {
        if (timing_) start_ = std::chrono::steady_clock::now();
    }

    void report(const char* what) const {
        if (!timing_) return;
        auto elapsed = std::chrono::steady_clock::now() - start_;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        std::fprintf(stderr, "%s in %llu ms.\n", what, static_cast<unsigned long long>(ms));
    }

private:
    bool timing_;
    std::chrono::steady_clock::time_point start_;
};

void writeError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

// The registry scripts see: every built-in, then print, which takes the last native index.
// Once output is lost the run stops; the runner then reports the failed write instead of the
// run's own report.
void registerPrint(Engine& engine, OutputWriter& output) {
    engine.addFunction("print", [&output](std::string_view text) {
        output.writeLine(text);
        if (output.failed()) throw std::system_error(output.error(), std::generic_category());
    });
}

// Loads the script and refuses text that is not UTF-8, since every position the engine reports
// counts characters of a valid UTF-8 text.
int loadSource(const std::string& file, std::string& source) {
    std::string reason;
    ReadOutcome outcome = readSource(file, source, reason);
    if (outcome == ReadOutcome::Unreadable) {
        writeError("norv: cannot read " + displayName(file) + ": " + reason);
        return UNREADABLE_FILE;
    }
    if (outcome == ReadOutcome::TooLarge) {
        writeError("norv: " + displayName(file) + " is too large: a script may have at most " +
                   std::to_string(MAX_SOURCE_MIB) + " MiB");
        return USAGE_ERROR;
    }
    size_t bad = firstInvalidUtf8Byte(source);
    if (bad == source.size()) return SUCCESS;
    writeError("norv: " + displayName(file) +
               " is not valid UTF-8: invalid byte sequence at byte offset " + std::to_string(bad));
    return INVALID_UTF8;
}

// Output that could not be written turns any outcome into a failure. A reader that closed
// the pipe asked for no more, so that ends quietly; any other failure is reported.
int finishOutput(OutputWriter& output, int status) {
    if (output.flush()) return status;
    if (output.error() != EPIPE)
        writeError(std::string("norv: cannot write standard output: ") + std::strerror(output.error()));
    return OUTPUT_FAILED;
}

// Runs draw from the process-wide generator, seeded here.
int execute(const Options& options, const Script& script, OutputWriter& output) {
    if (options.seed)
        seedProcessRandom(*options.seed);
    else
        seedProcessRandom();
    Stopwatch watch(options);
    Instance instance(script, {.timeLimitSeconds = options.timeLimitSeconds,
                               .memoryLimitBytes = options.memoryLimitBytes,
                               .processRandom = true});
    Result<void> ran = instance.run();
    // A run stopped by a failed write has no report of its own worth showing.
    bool stoppedByOutput = output.failed();
    bool delivered = output.flush();
    if (!ran && !stoppedByOutput) writeError(ran.error().text);
    if (!delivered) return finishOutput(output, RUN_ERROR);
    if (!ran) return RUN_ERROR;
    watch.report("Executed");
    return SUCCESS;
}

// NORV_QUICK_EXIT=0 in the environment lets a successful check return through the usual
// teardown (for comparisons).
bool quickExitWanted() {
    const char* setting = std::getenv("NORV_QUICK_EXIT");
    return setting == nullptr || std::strcmp(setting, "0") != 0;
}

// A successful check has nothing left to do: the process ends at once and the system takes
// back its memory whole, instead of the compiled program, its constants and the text being
// freed piece by piece first. A check writes nothing to standard output; the flush is for
// certainty.
void endCheck() {
    if (!quickExitWanted()) return;
    std::fflush(nullptr);
    std::_Exit(SUCCESS);
}

int compileAndRun(const Options& options) {
    std::string source;
    if (int status = loadSource(options.file, source); status != SUCCESS) return status;

    OutputWriter output(stdout);
    Engine engine;
    registerPrint(engine, output);
    Stopwatch watch(options);
    Result<Script> script = engine.compileTakingSource(source, options.memoryLimitBytes);
    if (!script) {
        writeError(script.error().text);
        return COMPILE_ERROR;
    }
    watch.report("Parsed");
    if (options.action == Action::Check) {
        endCheck();
        return SUCCESS;
    }
    if (options.action == Action::Disassemble) {
        output.write(script.value().disassembly());
        return finishOutput(output, SUCCESS);
    }
    return execute(options, script.value(), output);
}

int printText(std::string_view text) {
    OutputWriter output(stdout);
    output.write(text);
    return finishOutput(output, SUCCESS);
}

int printReference() {
    OutputWriter output(stdout);
    Engine engine;
    registerPrint(engine, output);
    output.write(engine.referenceText());
    return finishOutput(output, SUCCESS);
}

int perform(const Options& options) {
    switch (options.action) {
    case Action::Help:
        return printText(usageText());
    case Action::Version:
        return printText("norv " NORV_VERSION "\n");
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
    // A reader that closes the pipe makes the next write fail with EPIPE, which the output
    // writer handles, instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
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

// norv-lsp: the language server for Norv scripts, speaking the Language Server Protocol over
// standard input and output.
#include "lsp/HostFunctionFile.h"
#include "lsp/MessageStream.h"
#include "lsp/Server.h"
#include "norv/Norv.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace Norv::Lsp {

namespace {

enum ExitStatus : int { USAGE_ERROR = 64, BAD_HOST_FILE = 65, UNREADABLE_FILE = 66 };

constexpr const char* USAGE =
    "Usage: norv-lsp [--host-functions FILE.json] [--stdio]\n"
    "Serves the Language Server Protocol for Norv scripts over standard input and output.\n"
    "  --host-functions FILE.json  check scripts against the functions of another host, as its\n"
    "                              Engine::hostFunctionsJson wrote them, instead of the runner's print\n"
    "  --stdio                     accepted for editors that pass it; standard I/O is the only transport\n";

// The runner's own function: without a host file, scripts are checked as the runner runs them.
const FunctionDescription RUNNER_PRINT{"print", ValueType::Void, {ValueType::String},
                                       "Writes the text and a line break to standard output."};

struct Arguments {
    std::string hostFile;
    bool help = false;
    std::string error;
};

Arguments parseArguments(const std::vector<std::string>& args) {
    Arguments parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help") parsed.help = true;
        else if (args[i] == "--stdio") continue;
        else if (args[i] == "--host-functions" && i + 1 < args.size()) parsed.hostFile = args[++i];
        else parsed.error = "unknown or incomplete option " + args[i];
    }
    return parsed;
}

// Declares the host's functions in the engine; the exit status on failure, 0 on success.
int declareHostFunctions(Engine& engine, const std::string& file) {
    if (file.empty()) {
        engine.declareFunction(RUNNER_PRINT);
        return 0;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        std::fprintf(stderr, "norv-lsp: cannot read %s\n", file.c_str());
        return UNREADABLE_FILE;
    }
    HostFunctionFile parsed = parseHostFunctions(text.str());
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "norv-lsp: %s: %s\n", file.c_str(), parsed.error.c_str());
        return BAD_HOST_FILE;
    }
    for (const FunctionDescription& function : parsed.functions) engine.declareFunction(function);
    return 0;
}

int serve(const std::vector<std::string>& args) {
    Arguments arguments = parseArguments(args);
    if (!arguments.error.empty()) {
        std::fprintf(stderr, "norv-lsp: %s\n%s", arguments.error.c_str(), USAGE);
        return USAGE_ERROR;
    }
    if (arguments.help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    Engine engine;
    if (int status = declareHostFunctions(engine, arguments.hostFile)) return status;
    // A client that closes its end makes writes fail; the server then ends instead of dying of
    // the signal.
    std::signal(SIGPIPE, SIG_IGN);
    MessageReader reader(STDIN_FILENO);
    MessageWriter writer(STDOUT_FILENO);
    return Server(std::move(engine), reader, writer).run();
}

}  // namespace

}  // namespace Norv::Lsp

int main(int argc, char** argv) {
    return Norv::Lsp::serve(std::vector<std::string>(argv + 1, argv + argc));
}

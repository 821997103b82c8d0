#include "studio/ScriptRunner.h"

#include <chrono>
#include <cstdio>

namespace Norv {

namespace {

constexpr int TIME_LIMIT_SECONDS = 5;
// Output the window has not taken yet; a script printing faster than the window paints waits
// for it rather than piling up text without end.
constexpr size_t MAX_PENDING_BYTES = size_t{4} << 20;

class Stopwatch {
public:
    long milliseconds() const {
        using namespace std::chrono;
        return long(duration_cast<std::chrono::milliseconds>(steady_clock::now() - start).count());
    }

private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

std::string timingLine(const char* format, long milliseconds) {
    char line[64];
    std::snprintf(line, sizeof line, format, milliseconds);
    return line;
}

}  // namespace

ScriptRunner::ScriptRunner(Engine& engine_) : engine(engine_) {
    engine_.addFunction("print", [this](std::string_view text) {
        write(text);
        write("\n");
    });
}

ScriptRunner::~ScriptRunner() {
    stop();
    wait();
}

bool ScriptRunner::start(std::string source, Finished finished) {
    {
        std::lock_guard guard(lock);
        if (active) return false;
        active = true;
        stopping = false;
        pending.clear();
    }
    if (thread.joinable()) thread.join();  // the previous run's thread, already at its end
    thread = std::thread([this, source = std::move(source), finished = std::move(finished)] {
        runOnThread(source, finished);
    });
    return true;
}

void ScriptRunner::stop() {
    std::lock_guard guard(lock);
    stopping = true;
    if (instance) instance->cancel();
    drained.notify_all();
}

void ScriptRunner::wait() {
    if (thread.joinable()) thread.join();
}

bool ScriptRunner::running() const {
    std::lock_guard guard(lock);
    return active;
}

std::string ScriptRunner::takeOutput() {
    std::lock_guard guard(lock);
    std::string text;
    text.swap(pending);
    drained.notify_all();
    return text;
}

void ScriptRunner::runOnThread(const std::string& source, const Finished& finished) {
    std::optional<Error> error;
    // Compiling, or setting up a run, can still fail for lack of resources; that is reported
    // like any other error.
    try {
        error = compileAndRun(source);
    } catch (const std::exception& exception) {
        error = Error{};
        error->message = std::string("Internal exception (") + exception.what() + ").";
        error->text = "Error: " + error->message;
    }
    {
        std::lock_guard guard(lock);
        active = false;
    }
    finished(std::move(error));
}

std::optional<Error> ScriptRunner::compileAndRun(const std::string& source) {
    Stopwatch compiling;
    Result<Script> script = engine.compile(source);
    if (!script) return script.error();
    write(timingLine("Parsed in %ld ms.\n\n", compiling.milliseconds()));

    Stopwatch running;
    // Runs continue the process-wide random sequence seeded at start-up; one runs at a time.
    Instance run(script.value(), {.timeLimitSeconds = TIME_LIMIT_SECONDS, .processRandom = true});
    {
        std::lock_guard guard(lock);
        instance = &run;
        if (stopping) run.cancel();
    }
    Result<void> ran = run.run();
    {
        std::lock_guard guard(lock);
        instance = nullptr;
    }
    if (!ran) return ran.error();
    write(timingLine("\nExecuted in %ld ms.\n", running.milliseconds()));
    return std::nullopt;
}

void ScriptRunner::write(std::string_view text) {
    std::unique_lock guard(lock);
    drained.wait(guard, [this] { return pending.size() < MAX_PENDING_BYTES || stopping; });
    pending.append(text);
}

}  // namespace Norv

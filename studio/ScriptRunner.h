#pragma once

#include "norv/Norv.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Norv {

// Runs scripts one at a time on a thread of their own, so that the window stays responsive
// and a run can be stopped. What a run prints, and the timing lines around it, collect in a
// buffer that the window takes from as often as it paints.
class ScriptRunner {
public:
    // How a run ended: nothing, or its compile-time or run-time error.
    using Finished = std::function<void(std::optional<Error> error)>;

    // Adds the script-visible print to `engine`, which must outlive the runner.
    explicit ScriptRunner(Engine& engine);
    // Stops a run still going and waits for its thread.
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Compiles and runs `source` on a new thread unless a run is going; `finished` is called on
    // that thread when it ends. Returns whether the run started.
    bool start(std::string source, Finished finished);
    // Cancels the run, at once if it is running, at its start if it is still compiling.
    void stop();
    // Waits until the run's thread has ended.
    void wait();
    // True from start until the run has ended, just before `finished` is called.
    bool running() const;
    // The text written since the last call.
    std::string takeOutput();

private:
    void runOnThread(const std::string& source, const Finished& finished);
    std::optional<Error> compileAndRun(const std::string& source);
    void write(std::string_view text);

    const Engine& engine;
    std::thread thread;

    mutable std::mutex lock;
    std::condition_variable drained;
    std::string pending;
    bool active = false;
    bool stopping = false;
    Instance* instance = nullptr;  // the instance running, for stop
};

}  // namespace Norv

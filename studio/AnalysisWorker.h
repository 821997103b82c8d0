#pragma once

#include "norv/Norv.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Norv {

// Analyses texts on a thread of its own, so that typing never waits for it. Only the latest
// request counts: one made while another is analysed replaces any still waiting.
class AnalysisWorker {
public:
    // Called on the worker's thread with the analysis of the text of `version`.
    using Done = std::function<void(uint64_t version, Analysis analysis)>;

    AnalysisWorker(const Engine& engine, Done done);
    ~AnalysisWorker();
    AnalysisWorker(const AnalysisWorker&) = delete;
    AnalysisWorker& operator=(const AnalysisWorker&) = delete;

    void request(uint64_t version, std::string text);
    // Ends the thread; `done` is not called after this returns.
    void shutdown();

private:
    struct Request {
        uint64_t version;
        std::string text;
    };

    void work();

    const Engine& engine;
    Done done;
    std::mutex lock;
    std::condition_variable wake;
    std::optional<Request> waiting;
    bool stopping = false;
    std::thread thread;  // last, so that it starts once the rest is ready
};

}  // namespace Norv

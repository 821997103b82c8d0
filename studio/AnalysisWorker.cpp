/*
 * Keeps one worker thread that sleeps until a request or a stop arrives, with both guarded by the
 * same lock. The engine is held by reference and must outlive the worker.
 */
#include "studio/AnalysisWorker.h"

namespace Norv {

AnalysisWorker::AnalysisWorker(const Engine& engine_, Done done_)
    : engine(engine_), done(std::move(done_)), thread([this] { work(); }) {}

AnalysisWorker::~AnalysisWorker() { shutdown(); }

void AnalysisWorker::request(uint64_t version, std::string text) {
    std::lock_guard guard(lock);
    waiting = Request{version, std::move(text)};
    wake.notify_one();
}

void AnalysisWorker::shutdown() {
    {
        std::lock_guard guard(lock);
        stopping = true;
        wake.notify_one();
    }
    // Waits for a running analysis and its `done` call, so `done` must not call this.
    if (thread.joinable()) thread.join();
}

void AnalysisWorker::work() {
    while (true) {
        Request next;
        {
            std::unique_lock guard(lock);
            wake.wait(guard, [this] { return stopping || waiting; });
            if (stopping) return;
            next = std::move(*waiting);
            waiting.reset();
        }
        // Runs without the lock, so request() need not wait for it.
        Analysis analysis = engine.analyze(next.text);
        done(next.version, std::move(analysis));
    }
}

}  // namespace Norv

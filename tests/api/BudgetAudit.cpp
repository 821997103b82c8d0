// A host that checks the memory limits from outside: two instances per thread pass values back
// and forth (host arguments, results, and calls from a host function of one instance into the
// other), many of them too large for the limits. Whenever a script asks, the bytes the
// allocator holds for the instances are compared with what their budgets count, and each
// count with its limit; no call may throw, and nothing may stay behind once the instances are
// gone. The allocator's count comes from the sanitizer runtime, so the comparison runs in the
// AddressSanitizer and ThreadSanitizer builds; elsewhere the rest is still checked.
#include "engine/core/MemoryBudget.h"
#include "norv/Norv.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NORV_AUDIT_ALLOCATOR 1
// The sanitizer runtime's count of the bytes allocated and not yet freed (its header,
// sanitizer/allocator_interface.h, comes with clang only).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using Norv::Instance;
using Norv::MemoryBudget;

constexpr uint64_t CALLER_LIMIT = uint64_t{6} << 20;
constexpr uint64_t CALLEE_LIMIT = uint64_t{3} << 20;
// What a run allocates outside the budget on purpose (a report's text, an exception in
// flight). ThreadSanitizer's allocator also counts a page of its own for every large block,
// which the budget, modelled on the C library's allocator, does not.
#ifdef __SANITIZE_THREAD__
constexpr int64_t UNCHARGED_SLACK = 256 << 10;
#else
constexpr int64_t UNCHARGED_SLACK = 32 << 10;
#endif
constexpr int SINGLE_THREAD_ROUNDS = 150;
constexpr int THREADS = 4;
constexpr int ROUNDS_PER_THREAD = 40;

const char* const SCRIPT = R"(
real[][] kept; string[] notes;
function void enroll_me(real limit) { enroll(limit); }
function real keep(real[] a) {
    kept = kept + [a];
    if (array_size(kept) > 3) kept = array_fill(0, [0]);
    audit();
    return array_size(kept);
}
function string text(real n) {
    notes = notes + [string_repeat("y", n)];
    if (array_size(notes) > 3) notes = array_fill(0, "");
    audit();
    return string_repeat("x", n);
}
function real length(string s) { audit(); return string_length(s); }
function real[] reals(real n) { real[] r; r = array_fill(n, 1); audit(); return r; }
function real relay(real n) { real[] got; got = fetch(n); audit(); return array_size(got); }
function real hand_over(real n) { real handed; handed = handoff(array_fill(n, 2)); audit(); return handed; }
)";

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "budget audit: %s\n", what.c_str());
    std::exit(1);
}

int64_t allocatedBytes() {
#ifdef NORV_AUDIT_ALLOCATOR
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    return 0;
#endif
}

// What one thread's audits compare: the budgets of its instances, and the host memory that a
// host function holds in the middle of a call (an argument it passes on).
struct Ledger {
    struct Entry {
        const MemoryBudget* budget;
        uint64_t limit;
    };
    std::vector<Entry> budgets;
    bool compareWithAllocator = false;
    int64_t baseline = 0;
    int64_t hostBytesInFlight = 0;
    Instance* callee = nullptr;
    long audits = 0;

    void audit() const {
        int64_t counted = 0;
        for (const Entry& entry : budgets) {
            if (entry.budget->used() > entry.limit)
                fail("a budget counts " + std::to_string(entry.budget->used()) + " bytes over its limit of " +
                     std::to_string(entry.limit));
            counted += static_cast<int64_t>(entry.budget->used());
        }
        if (!compareWithAllocator) return;
        int64_t held = allocatedBytes() - baseline - hostBytesInFlight;
        if (held > counted + UNCHARGED_SLACK)
            fail("audit " + std::to_string(audits) + ": the allocator holds " + std::to_string(held) + " bytes for the instances, their budgets count " +
                 std::to_string(counted));
    }
};

thread_local Ledger ledger;

// Host memory that an audit in the middle of a call must not take for the instances'.
class InFlight {
public:
    explicit InFlight(size_t bytes) : bytes_(static_cast<int64_t>(bytes)) { ledger.hostBytesInFlight += bytes_; }
    ~InFlight() { ledger.hostBytesInFlight -= bytes_; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    int64_t bytes_;
};

Norv::Engine makeEngine() {
    Norv::Engine engine;
    engine.addFunction("enroll", [](double limit) {
        ledger.budgets.push_back({MemoryBudget::current(), static_cast<uint64_t>(limit)});
    });
    engine.addFunction("audit", [] {
        ++ledger.audits;
        ledger.audit();
    });
    engine.addFunction("fetch", [](double n) {
        auto result = ledger.callee->call<std::vector<double>>("reals", n);
        return result ? result.value() : std::vector<double>{};
    });
    engine.addFunction("handoff", [](const std::vector<double>& values) {
        InFlight copy(values.capacity() * sizeof(double));
        auto result = ledger.callee->call<double>("keep", values);
        return result ? result.value() : -1.0;
    });
    return engine;
}

// Runs a call and drops its result at once; only a thrown exception would be a fault here,
// and Result has no way to throw.
template <class R, class... A>
bool attempt(Instance& instance, const char* name, const A&... args) {
    return instance.call<R>(name, args...).ok();
}

// One round of every kind of crossing, with sizes from a few values to more than a limit.
void round(Instance& caller, Instance& callee, std::mt19937& random, long& failures) {
    std::uniform_real_distribution<double> reals(0, 150'000);
    std::uniform_int_distribution<size_t> bytes(0, size_t{3} << 20);
    {
        std::vector<double> argument(static_cast<size_t>(reals(random)), 3.0);
        InFlight held(argument.capacity() * sizeof(double));
        failures += !attempt<double>(caller, "keep", argument);
        failures += !attempt<double>(callee, "keep", argument);
    }
    {
        std::string argument(bytes(random), 'z');
        InFlight held(argument.capacity() + 1);
        failures += !attempt<double>(caller, "length", argument);
    }
    failures += !attempt<std::string>(caller, "text", std::floor(reals(random) * 4));
    failures += !attempt<std::vector<double>>(caller, "reals", std::floor(reals(random)));
    failures += !attempt<double>(caller, "relay", std::floor(reals(random)));
    failures += !attempt<double>(caller, "hand_over", std::floor(reals(random)));
}

struct Pair {
    std::unique_ptr<Instance> caller;
    std::unique_ptr<Instance> callee;
};

Pair makePair(const Norv::Script& script) {
    return {std::make_unique<Instance>(script, Norv::RunOptions{.memoryLimitBytes = CALLER_LIMIT}),
            std::make_unique<Instance>(script, Norv::RunOptions{.memoryLimitBytes = CALLEE_LIMIT})};
}

void start(Pair& pair) {
    ledger.callee = pair.callee.get();
    if (!pair.caller->run() || !pair.callee->run()) fail("a main code failed");
    if (!pair.caller->call<void>("enroll_me", static_cast<double>(CALLER_LIMIT)) ||
        !pair.callee->call<void>("enroll_me", static_cast<double>(CALLEE_LIMIT)))
        fail("enrolling failed");
}

long exercise(Pair& pair, int rounds, unsigned seed) {
    std::mt19937 random(seed);
    long failures = 0;
    for (int i = 0; i < rounds; ++i) round(*pair.caller, *pair.callee, random, failures);
    ledger.audit();
    return failures;
}

void checkNothingStays(int64_t before, const char* phase) {
    int64_t left = allocatedBytes() - before;
    if (left > UNCHARGED_SLACK) fail(std::string(phase) + ": " + std::to_string(left) + " bytes stayed behind");
}

}  // namespace

int main() {
    Norv::Engine engine = makeEngine();
    auto script = engine.compile(SCRIPT);
    if (!script) fail(script.error().text);

    int64_t beforeInstances = allocatedBytes();
    {
        Pair pair = makePair(script.value());
        ledger.baseline = allocatedBytes();
        ledger.compareWithAllocator = true;
        start(pair);
        long failures = exercise(pair, SINGLE_THREAD_ROUNDS, 1);
        std::printf("one thread: %d rounds, %ld calls refused or failed, %ld audits\n", SINGLE_THREAD_ROUNDS,
                    failures, ledger.audits);
    }
    ledger = {};
    checkNothingStays(beforeInstances, "one thread");

    // Instances made on this thread and used on others, each thread's pair on its own: the
    // allocator is shared, so each thread checks only its budgets against their limits.
    std::vector<Pair> pairs;
    for (int t = 0; t < THREADS; ++t) pairs.push_back(makePair(script.value()));
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&pairs, t] {
            start(pairs[static_cast<size_t>(t)]);
            exercise(pairs[static_cast<size_t>(t)], ROUNDS_PER_THREAD, static_cast<unsigned>(t + 2));
        });
    for (std::thread& thread : threads) thread.join();
    pairs.clear();
    checkNothingStays(beforeInstances, "threads");
    std::printf("%d threads: %d rounds each\n", THREADS, ROUNDS_PER_THREAD);
    return 0;
}

// A small host: one engine with two host functions, a script compiled once, its main code run
// once, and its functions called from C++ with errors reported as data.
#include <norv/Norv.h>

#include <cstdio>
#include <string>
#include <vector>

const char* const SCRIPT = R"norv(
real calls;
calls = 0;
function real average(real[] values) {
    calls += 1;
    real sum, i;
    for (i = 0; i < array_size(values); i += 1) sum += values[i];
    return sum / array_size(values);
}
function string label(string name, real value) {
    log(name + ": " + to_string(value) + " (call " + to_string(calls) + ")");
    return string_upper(name);
}
print("main code ran");
)norv";

int main() {
    Norv::Engine engine;
    engine.addFunction("print", [](const std::string& text) { std::printf("%s\n", text.c_str()); });
    engine.addFunction("log", [](std::string_view text) { std::printf("log: %.*s\n", int(text.size()), text.data()); });

    Norv::Result<Norv::Script> script = engine.compile(SCRIPT);
    if (!script) {
        std::fprintf(stderr, "%s\n", script.error().text.c_str());
        return 1;
    }
    Norv::Instance instance(script.value(), {.timeLimitSeconds = 1, .instructionLimit = 1'000'000});
    if (Norv::Result<void> ran = instance.run(); !ran) {
        std::fprintf(stderr, "%s\n", ran.error().text.c_str());
        return 1;
    }

    auto average = instance.function<double(std::vector<double>)>("average");
    if (!average) return 1;
    Norv::Result<double> mean = average.value()({1, 2, 3, 4});
    Norv::Result<std::string> name = instance.call<std::string>("label", std::string("mean"), mean.value());
    std::printf("%s = %g\n", name.value().c_str(), mean.value());

    // Errors come back as data: the message, where it happened, and the call trace.
    auto bad = engine.compile("real[] a;\nprint(to_string(a[2]));");
    Norv::Instance second(bad.value());
    Norv::Result<void> error = second.run();
    std::printf("error at line %u, column %u: %s\n", error.error().line, error.error().column,
                error.error().message.c_str());
    return 0;
}

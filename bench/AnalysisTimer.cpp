// Times compiling or analysing one script file, for bench/analysis.sh: the median processor
// time of several runs, and the number of diagnostics. Peak memory is measured around it.
#include "norv/Norv.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Counts the processor time of all the process's threads, so work on a helper thread is included
// and time spent waiting is not.
double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: norv_analysis_timer compile|analyze SCRIPT RUNS\n";
        return 64;
    }
    std::string_view mode = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    // Text that is not a number gives 0 from atoi, which max raises to one run, so the median
    // below has an element to read.
    int runs = std::max(1, std::atoi(argv[3]));
    Norv::Engine engine;
    engine.addFunction("print", [](std::string_view) {});
    std::vector<double> seconds;
    size_t diagnostics = 0;
    for (int i = 0; i < runs; ++i) {
        double start = processorSeconds();
        if (mode == "compile") {
            // Compiling only tells success from failure here, so a failing script counts as one
            // diagnostic.
            diagnostics = engine.compile(source).ok() ? 0 : 1;
        } else {
            diagnostics = engine.analyze(source).diagnostics().size();
        }
        seconds.push_back(processorSeconds() - start);
    }
    std::sort(seconds.begin(), seconds.end());
    // With 5 runs the median is index 2; with 4 it is also index 2, the upper of the two middle
    // values.
    std::printf("%s %.1f ms, %zu diagnostics\n", argv[1], seconds[seconds.size() / 2] * 1e3, diagnostics);
    return 0;
}

#include "engine/vm/VirtualMachine.h"

namespace Norv {

namespace {

// A trace longer than this many script functions shows only its two ends.
constexpr uint32_t FULL_TRACE_LIMIT = 20;
constexpr uint32_t TRACE_END_LENGTH = 10;

}  // namespace

// Frame 0 is the main function and is never listed; the outermost call comes first.
void VirtualMachine::reportError(std::string_view message, SourcePosition at,
                                 ErrorReport& report) const {
    report.text.clear();
    report.pos = at.pos;
    report.length = at.length;
    report.text.append("Error: ").append(message).append("\n\n");
    uint32_t n = frames.size();
    report.trace.clear();
    for (uint32_t i = 1; i < n; ++i) {
        if (n - 1 > FULL_TRACE_LIMIT && i == TRACE_END_LENGTH + 1) {
            report.text.append("...\n");
            report.trace.emplace_back("...");
            i = n - TRACE_END_LENGTH;
        }
        const auto& name = functions[frames.at(i).function].name;
        report.text.append("In local function ").append(name).append(":\n");
        report.trace.push_back(name);
    }
    report.text.append(excerpt(program.source, at.pos, at.length));
}

}  // namespace Norv

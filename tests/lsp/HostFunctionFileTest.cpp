/*
 * Takes function declarations through a round trip: one engine with native functions writes them
 * as JSON, parseHostFunctions turns that text back into descriptions, and a second engine declares
 * those without an implementation.
 */
#include "lsp/HostFunctionFile.h"
#include "norv/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Norv::Lsp {
namespace {

// What a host writes out is what the server reads back, and the engine that declares it checks
// scripts as the host's own engine does.
TEST(HostFunctionFile, ReadsWhatTheEngineWrites) {
    // The three signatures cover a number, a string, an array parameter, a missing result and a
    // nested array result.
    Engine host;
    host.addFunction("gravity", [](double height, const std::vector<std::string>&) { return height; });
    host.addFunction("log_line", [](std::string_view) {});
    host.addFunction("grid", [] { return std::vector<std::vector<double>>{}; });

    HostFunctionFile file = parseHostFunctions(host.hostFunctionsJson());
    ASSERT_EQ(file.error, "");
    std::vector<FunctionDescription> written = host.hostFunctions();
    // Fatal on purpose: the loop indexes both vectors by the size of one.
    ASSERT_EQ(file.functions.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(file.functions[i].name, written[i].name);
        EXPECT_EQ(file.functions[i].result, written[i].result);
        EXPECT_EQ(file.functions[i].parameters, written[i].parameters);
        EXPECT_EQ(file.functions[i].description, written[i].description);
    }

    Engine tool;
    for (const FunctionDescription& function : file.functions) tool.declareFunction(function);
    const char* script = "real[][] g; string[] names; g = grid(); log_line(to_string(gravity(2, names)));";
    EXPECT_TRUE(host.analyze(script).diagnostics().empty());
    EXPECT_TRUE(tool.analyze(script).diagnostics().empty());
    // A plain engine must reject the same script, otherwise the two empty results above would
    // prove nothing about the declarations.
    EXPECT_FALSE(Engine().analyze(script).diagnostics().empty());
}

}  // namespace
}  // namespace Norv::Lsp

#pragma once

#include "norv/Analysis.h"

#include <string>
#include <string_view>
#include <vector>

// A host's functions as Engine::hostFunctionsJson writes them: a JSON array of
// {"name", "result", "parameters", "description"} with the types as the language writes them.
namespace Norv::Lsp {

struct HostFunctionFile {
    std::vector<FunctionDescription> functions;
    std::string error;  // why the text is unusable; empty when it was read
};

HostFunctionFile parseHostFunctions(std::string_view json);

}  // namespace Norv::Lsp

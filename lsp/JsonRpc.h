#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// JSON-RPC 2.0 as the protocol uses it: responses, error replies and notifications.
namespace Norv::Lsp {

using Json = nlohmann::json;

enum class ErrorCode : int {
    ParseError = -32700,
    InvalidRequest = -32600,
    MethodNotFound = -32601,
    InvalidParams = -32602,
    InternalError = -32603,
    ServerNotInitialized = -32002,
    RequestFailed = -32803,
};

// Thrown by a handler to answer its request with an error.
struct RpcError {
    ErrorCode code;
    std::string message;
};

Json response(const Json& id, Json result);
Json errorResponse(const Json& id, ErrorCode code, std::string_view message);
Json notification(std::string_view method, Json params);
// The message's text; text that is not valid UTF-8 is replaced rather than refused.
std::string serialize(const Json& message);

}  // namespace Norv::Lsp

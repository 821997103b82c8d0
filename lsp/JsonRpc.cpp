/*
 * Builds JSON-RPC 2.0 messages as JSON objects and turns them into text.
 */
#include "lsp/JsonRpc.h"

namespace Norv::Lsp {

Json response(const Json& id, Json result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

Json errorResponse(const Json& id, ErrorCode code, std::string_view message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", static_cast<int>(code)}, {"message", message}}}};
}

Json notification(std::string_view method, Json params) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

std::string serialize(const Json& message) {
    // The indent of -1 keeps the message on one line; invalid UTF-8 becomes the replacement
    // character instead of an exception.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace Norv::Lsp

#pragma once

#include "lsp/JsonRpc.h"
#include "lsp/Session.h"

#include <string>

// The handlers of the protocol's methods, each taking the message's params and giving the
// reply's result (null for notifications). They throw RpcError for an error reply; a params
// object of the wrong shape surfaces as the JSON library's exception.
namespace Norv::Lsp {

// Lifecycle.cpp
Json initialize(Session& session, const Json& params);
Json initialized(Session& session, const Json& params);
Json shutdown(Session& session, const Json& params);
Json exitServer(Session& session, const Json& params);

// Synchronization.cpp
Json didOpen(Session& session, const Json& params);
Json didChange(Session& session, const Json& params);
Json didClose(Session& session, const Json& params);
// Posts the document's diagnostics (none when it is no longer open).
void publishDiagnostics(Session& session, const std::string& uri);

// Features.cpp
Json hover(Session& session, const Json& params);
Json completion(Session& session, const Json& params);
Json signatureHelp(Session& session, const Json& params);
Json definition(Session& session, const Json& params);
Json references(Session& session, const Json& params);
Json documentHighlight(Session& session, const Json& params);
Json prepareRename(Session& session, const Json& params);
Json rename(Session& session, const Json& params);
Json documentSymbol(Session& session, const Json& params);
Json semanticTokensFull(Session& session, const Json& params);
Json foldingRange(Session& session, const Json& params);

}  // namespace Norv::Lsp

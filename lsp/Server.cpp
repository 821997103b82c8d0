/*
 * Drives the connection from a single loop: run() takes a message from the reader or waits for the
 * next diagnostics deadline, receive() parses the body, dispatch() checks its JSON-RPC form, and
 * call() applies the lifecycle rules and runs the handler from the method table. Handlers share
 * the Session and queue their notifications in its outbox, which is flushed after the reply has
 * gone out. A failed write is remembered in writerFailed_ and ends the loop.
 */
#include "lsp/Server.h"

#include "lsp/Handlers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>

namespace Norv::Lsp {

namespace {

constexpr const char* NOT_JSON = "The message is not valid JSON.";
constexpr const char* NOT_A_REQUEST = "The message is not a JSON-RPC 2.0 request or notification.";
constexpr const char* NOT_INITIALIZED = "The server has not been initialized.";
constexpr const char* SHUT_DOWN = "The server has been shut down.";
constexpr const char* UNKNOWN_METHOD = "Unknown method.";
constexpr const char* OUT_OF_MEMORY = "The server ran out of memory.";
// A prefix: call() appends the JSON library's own message to it.
constexpr const char* INVALID_PARAMS = "Invalid params: ";

// Input that ended without the exit notification: the client has gone away.
constexpr int LOST_CLIENT_STATUS = 1;

using Handler = Json (*)(Session&, const Json& params);

struct Method {
    std::string_view name;
    Handler handler;
};

// Every method the server knows; a name may come as a request or as a notification.
constexpr std::array METHODS = {
    Method{"initialize", initialize},
    Method{"initialized", initialized},
    Method{"shutdown", shutdown},
    Method{"exit", exitServer},
    Method{"textDocument/didOpen", didOpen},
    Method{"textDocument/didChange", didChange},
    Method{"textDocument/didClose", didClose},
    Method{"textDocument/hover", hover},
    Method{"textDocument/completion", completion},
    Method{"textDocument/signatureHelp", signatureHelp},
    Method{"textDocument/definition", definition},
    Method{"textDocument/references", references},
    Method{"textDocument/documentHighlight", documentHighlight},
    Method{"textDocument/prepareRename", prepareRename},
    Method{"textDocument/rename", rename},
    Method{"textDocument/documentSymbol", documentSymbol},
    Method{"textDocument/semanticTokens/full", semanticTokensFull},
    Method{"textDocument/foldingRange", foldingRange},
};

// Returns a pointer into the static table, or nullptr for an unknown name. dispatch() also uses it
// to tell failures of known notifications from unknown ones.
const Method* findMethod(std::string_view name) {
    auto found = std::find_if(METHODS.begin(), METHODS.end(), [name](const Method& m) { return m.name == name; });
    return found == METHODS.end() ? nullptr : &*found;
}

// A null or fractional id is refused: a message with "id": 1.5 is answered with InvalidRequest and
// a null id.
bool validId(const Json& id) {
    return id.is_string() || id.is_number_integer();
}

}  // namespace

int Server::run() {
    while (!session_.exitStatus && !writerFailed_) {
        // Buffered messages are handled before any waiting. The timeout is the time to the next
        // deadline, or -1 when no diagnostics are pending, and a wait that ends without input
        // leads to publishing.
        if (!reader_.hasBufferedInput() && !reader_.waitForInput(session_.millisecondsUntilDue())) {
            publishDueDiagnostics();
            continue;
        }
        MessageReader::Result result = reader_.read();
        if (result.status == MessageReader::Status::End) return LOST_CLIENT_STATUS;
        if (result.status == MessageReader::Status::Malformed)
            send(errorResponse(nullptr, ErrorCode::ParseError, result.problem));
        else
            receive(result.body);
        // Steady input would keep the wait above from ever timing out, so deadlines are also
        // checked after each message.
        if (session_.millisecondsUntilDue() == 0) publishDueDiagnostics();
    }
    // Without an exit status the loop ended because a write failed, which counts as a lost client.
    return session_.exitStatus.value_or(LOST_CLIENT_STATUS);
}

void Server::receive(std::string_view body) {
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
    Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        send(errorResponse(nullptr, ErrorCode::ParseError, NOT_JSON));
        return;
    }
    dispatch(message);
    // Comes after dispatch() so that a reply precedes the notifications its handler posted.
    flushOutbox();
}

void Server::dispatch(const Json& message) {
    bool wellFormed = message.is_object() && message.value("jsonrpc", "") == "2.0";
    if (wellFormed && !message.contains("method") && (message.contains("result") || message.contains("error")))
        return;  // a client's reply: the server sends no requests of its own
    // The mere presence of an id makes a request, even if its value is invalid; such a message
    // still gets an error reply.
    bool isRequest = wellFormed && message.contains("id");
    if (!wellFormed || !message.contains("method") || !message["method"].is_string() ||
        (isRequest && !validId(message["id"])) ||
        (message.contains("params") && !message["params"].is_structured() && !message["params"].is_null())) {
        // Only a valid id is echoed. Otherwise the error carries null, since the client could not
        // match it to a request.
        Json id = isRequest && validId(message["id"]) ? message["id"] : Json(nullptr);
        send(errorResponse(id, ErrorCode::InvalidRequest, NOT_A_REQUEST));
        return;
    }
    const std::string& method = message["method"].get_ref<const std::string&>();
    Json result = call(message, method);
    // call() returns a complete error response but a bare {"result": ...} on success, so only the
    // latter still has to be wrapped with the id.
    if (isRequest)
        send(result.contains("error") ? result : response(message["id"], result.at("result")));
    else if (result.contains("error") && findMethod(method))
        std::fprintf(stderr, "norv-lsp: %s: %s\n", method.c_str(), result["error"]["message"].get<std::string>().c_str());
}

// The reply to one well-formed message, as {"result": ...} or {"error": ...} (a notification's is
// dropped by the caller).
Json Server::call(const Json& message, std::string_view method) {
    const Json& id = message.contains("id") ? message["id"] : Json(nullptr);
    // "exit" passes in every state. "initialize" passes before and during the running state, where
    // its handler decides, but after a shutdown it is refused like the other methods.
    bool lifecycleMethod = method == "exit" || (method == "initialize" && session_.lifecycle != Lifecycle::ShutDown);
    if (session_.lifecycle == Lifecycle::Uninitialized && !lifecycleMethod)
        return errorResponse(id, ErrorCode::ServerNotInitialized, NOT_INITIALIZED);
    if (session_.lifecycle == Lifecycle::ShutDown && !lifecycleMethod)
        return errorResponse(id, ErrorCode::InvalidRequest, SHUT_DOWN);
    const Method* found = findMethod(method);
    if (!found) return errorResponse(id, ErrorCode::MethodNotFound, UNKNOWN_METHOD);
    static const Json NO_PARAMS = Json::object();
    // Json::exception and bad_alloc both derive from std::exception, so their handlers must stand
    // before the general one. Handlers can therefore read params with at() and get() unchecked: a
    // missing field or wrong type becomes an InvalidParams error here.
    try {
        // Absent and null params both reach the handler as an empty object.
        bool hasParams = message.contains("params") && !message["params"].is_null();
        return {{"result", found->handler(session_, hasParams ? message["params"] : NO_PARAMS)}};
    } catch (const RpcError& error) {
        return errorResponse(id, error.code, error.message);
    } catch (const Json::exception& error) {
        return errorResponse(id, ErrorCode::InvalidParams, std::string(INVALID_PARAMS) + error.what());
    } catch (const std::bad_alloc&) {
        return errorResponse(id, ErrorCode::InternalError, OUT_OF_MEMORY);
    } catch (const std::exception& error) {
        return errorResponse(id, ErrorCode::InternalError, error.what());
    }
}

void Server::publishDueDiagnostics() {
    // takeDue() has already removed these documents from the waiting list, so one that fails is
    // not tried again until it is next scheduled. The try block sits inside the loop so that one
    // failure does not hold up the others.
    for (const std::string& uri : session_.takeDue()) {
        try {
            publishDiagnostics(session_, uri);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "norv-lsp: diagnostics of %s: %s\n", uri.c_str(), error.what());
        }
    }
    flushOutbox();
}

// A reply too large to write out in memory becomes an error reply, so the request is still answered.
void Server::send(const Json& message) {
    std::string text;
    try {
        text = serialize(message);
    } catch (const std::bad_alloc&) {
        // A notification has no id and nobody waits for it, so it is dropped.
        if (!message.contains("id")) return;
        text = serialize(errorResponse(message["id"], ErrorCode::InternalError, OUT_OF_MEMORY));
    }
    // After the first failure nothing more is written, and run() stops at its next check.
    if (!writerFailed_ && !writer_.write(text)) writerFailed_ = true;
}

void Server::flushOutbox() {
    for (const Json& message : session_.takeOutbox()) send(message);
}

}  // namespace Norv::Lsp

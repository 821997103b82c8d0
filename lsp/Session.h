#pragma once

#include "lsp/Documents.h"
#include "lsp/JsonRpc.h"
#include "norv/Engine.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Everything a handler works on: the engine that reads the scripts, the open documents, the
// lifecycle of the connection, and what the server is to send besides replies.
namespace Norv::Lsp {

// How long diagnostics wait after the last change of a document: typing publishes once per
// pause, not once per key.
inline constexpr std::chrono::milliseconds DIAGNOSTICS_DELAY{200};

enum class Lifecycle { Uninitialized, Running, ShutDown };

class Session {
public:
    using Clock = std::chrono::steady_clock;

    explicit Session(Engine engine) : engine_(std::move(engine)) {}

    DocumentStore& documents() { return documents_; }
    PositionEncoding encoding() const { return documents_.encoding(); }

    // The open document named by params.textDocument.uri; an InvalidParams error otherwise.
    Document& document(const Json& params);
    // The analysis of the document's current text, made once per version.
    const Analysis& analysis(Document& document) const;
    Analysis analyze(std::string_view text) const { return engine_.analyze(text); }
    // The engine's character offset of params.position.
    uint32_t offset(const Document& document, const Json& params) const;

    // Notifications the server sends after the message being handled.
    void post(Json message) { outbox_.push_back(std::move(message)); }
    std::vector<Json> takeOutbox() { return std::exchange(outbox_, {}); }

    void scheduleDiagnostics(const std::string& uri) { pending_[uri] = Clock::now() + DIAGNOSTICS_DELAY; }
    void cancelDiagnostics(const std::string& uri) { pending_.erase(uri); }
    // Milliseconds until the next document's diagnostics are due; -1 when none is waiting.
    int millisecondsUntilDue() const;
    // The documents whose diagnostics are due, removed from the waiting list.
    std::vector<std::string> takeDue();

    Lifecycle lifecycle = Lifecycle::Uninitialized;
    // Set by the exit notification: 0 after a shutdown request, 1 without one.
    std::optional<int> exitStatus;

private:
    Engine engine_;
    DocumentStore documents_{PositionEncoding::Utf16};
    std::vector<Json> outbox_;
    std::map<std::string, Clock::time_point> pending_;
};

}  // namespace Norv::Lsp

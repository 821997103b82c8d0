/*
 * Handles the notifications that open, change and close documents, and builds the diagnostics
 * published for them. Opening or changing a document only schedules its diagnostics; the server
 * calls publishDiagnostics() once the delay has passed. Everything sent goes through the session's
 * outbox, so nothing here writes to the client directly.
 */
#include "lsp/Handlers.h"
#include "lsp/Protocol.h"

namespace Norv::Lsp {

namespace {

constexpr const char* TOO_LARGE = "The document is too large for the Norv language server; it is no longer checked.";
constexpr int SEVERITY_ERROR = 1;
constexpr int MESSAGE_TYPE_ERROR = 1;

void publish(Session& session, const std::string& uri, Json diagnostics, std::optional<int64_t> version) {
    Json params = {{"uri", uri}, {"diagnostics", std::move(diagnostics)}};
    // Left out when the list only withdraws earlier diagnostics and belongs to no particular
    // version.
    if (version) params["version"] = *version;
    session.post(notification("textDocument/publishDiagnostics", std::move(params)));
}

// The client's copy can no longer be followed: say so, and withdraw what was published.
void refuseLargeDocument(Session& session, const std::string& uri) {
    // Without this a diagnostics run scheduled by an earlier change would still come due.
    session.cancelDiagnostics(uri);
    session.post(notification("window/showMessage", {{"type", MESSAGE_TYPE_ERROR}, {"message", TOO_LARGE}}));
    // An empty list replaces the diagnostics the client is showing.
    publish(session, uri, Json::array(), std::nullopt);
}

// A change without a range carries the whole new text of the document.
TextChange textChange(const Json& change) {
    TextChange result{std::nullopt, change.at("text").get<std::string>()};
    if (change.contains("range")) result.range = rangeFrom(change.at("range"));
    return result;
}

}  // namespace

Json didOpen(Session& session, const Json& params) {
    const Json& item = params.at("textDocument");
    std::string uri = item.at("uri").get<std::string>();
    if (session.documents().open(uri, item.at("text").get<std::string>(), item.at("version").get<int64_t>()))
        session.scheduleDiagnostics(uri);
    else
        refuseLargeDocument(session, uri);
    return nullptr;
}

Json didChange(Session& session, const Json& params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    int64_t version = params.at("textDocument").at("version").get<int64_t>();
    std::vector<TextChange> changes;
    // All changes are read before the store is touched, so a malformed one throws with the
    // document still as it was.
    for (const Json& change : params.at("contentChanges")) changes.push_back(textChange(change));
    // Must be asked before change(), whose failure alone does not tell an unknown document from a
    // refused one. A change to a document that was not open is ignored.
    bool wasOpen = session.documents().find(uri) != nullptr;
    if (session.documents().change(uri, std::move(changes), version))
        session.scheduleDiagnostics(uri);
    else if (wasOpen)
        refuseLargeDocument(session, uri);
    return nullptr;
}

Json didClose(Session& session, const Json& params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    session.documents().close(uri);
    session.cancelDiagnostics(uri);
    publish(session, uri, Json::array(), std::nullopt);
    return nullptr;
}

void publishDiagnostics(Session& session, const std::string& uri) {
    Document* document = session.documents().find(uri);
    // No request is waiting for an answer here, so a document that is gone is skipped instead of
    // raising the error Session::document() would.
    if (!document) return;
    Json diagnostics = Json::array();
    for (const Diagnostic& diagnostic : session.analysis(*document).diagnostics()) {
        diagnostics.push_back({{"range", rangeOf(*document->index, diagnostic.span)},
                               {"severity", SEVERITY_ERROR},
                               {"source", "norv"},
                               {"message", diagnostic.message}});
    }
    publish(session, uri, std::move(diagnostics), document->version);
}

}  // namespace Norv::Lsp

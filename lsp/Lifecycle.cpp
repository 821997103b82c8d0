/*
 * Carries the session through its states: initialize moves it from uninitialized to running,
 * shutdown marks it shut down, and exit turns that state into the process's exit status.
 * Initialize also settles the position encoding and tells the client which features the server
 * offers.
 */
#include "lsp/Handlers.h"
#include "lsp/Protocol.h"

#include <algorithm>

#ifndef NORV_VERSION
// Used when the build does not define a version.
#define NORV_VERSION "0"
#endif

namespace Norv::Lsp {

namespace {

constexpr const char* ALREADY_INITIALIZED = "The server is already initialized.";
constexpr const char* PARAMS_NOT_OBJECT = "The initialize params must be an object.";

// UTF-8 when the client offers it (no conversion of columns on either side), else the
// protocol's default, UTF-16.
PositionEncoding chooseEncoding(const Json& params) {
    static const Json::json_pointer OFFERED("/capabilities/general/positionEncodings");
    // A client that does not send the list gets the default, an empty array. value() throws unless
    // `params` is an object, so initialize() checks that first.
    Json offered = params.value(OFFERED, Json::array());
    bool utf8 = offered.is_array() && std::find(offered.begin(), offered.end(), "utf-8") != offered.end();
    return utf8 ? PositionEncoding::Utf8 : PositionEncoding::Utf16;
}

// What the client may ask for. The legend sent here gives meaning to the numbers in later semantic
// token replies, so both must come from the same tables.
Json capabilities(PositionEncoding encoding) {
    constexpr int INCREMENTAL_SYNC = 2;
    return {{"positionEncoding", encoding == PositionEncoding::Utf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", INCREMENTAL_SYNC}}},
            {"hoverProvider", true},
            {"completionProvider", {{"resolveProvider", false}}},
            {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}}},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"documentHighlightProvider", true},
            {"renameProvider", {{"prepareProvider", true}}},
            {"documentSymbolProvider", true},
            {"semanticTokensProvider", {{"legend", semanticTokensLegend()}, {"full", true}}},
            {"foldingRangeProvider", true}};
}

}  // namespace

Json initialize(Session& session, const Json& params) {
    // A second initialize is refused, so the encoding cannot change through it once documents may
    // be open.
    if (session.lifecycle != Lifecycle::Uninitialized) throw RpcError{ErrorCode::InvalidRequest, ALREADY_INITIALIZED};
    if (!params.is_object()) throw RpcError{ErrorCode::InvalidParams, PARAMS_NOT_OBJECT};
    // Set before the reply is built, because the reply announces the encoding read back from the
    // session.
    session.documents().setEncoding(chooseEncoding(params));
    session.lifecycle = Lifecycle::Running;
    return {{"capabilities", capabilities(session.encoding())},
            {"serverInfo", {{"name", "norv-lsp"}, {"version", NORV_VERSION}}}};
}

Json initialized(Session&, const Json&) {
    return nullptr;
}

Json shutdown(Session& session, const Json&) {
    session.lifecycle = Lifecycle::ShutDown;
    return nullptr;
}

Json exitServer(Session& session, const Json&) {
    // Exit counts as orderly only after a shutdown request; in any other state the status is 1.
    session.exitStatus = session.lifecycle == Lifecycle::ShutDown ? 0 : 1;
    return nullptr;
}

}  // namespace Norv::Lsp

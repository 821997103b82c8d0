/*
 * Looks up what handlers need from their params and keeps the timing of delayed diagnostics.
 * Missing or mistyped fields throw JSON exceptions, which the server's call() turns into
 * InvalidParams errors.
 */
#include "lsp/Session.h"

#include "lsp/Protocol.h"

#include <algorithm>
#include <limits>

namespace Norv::Lsp {

namespace {
constexpr const char* NOT_OPEN = "The document is not open.";
}

Document& Session::document(const Json& params) {
    Document* found = documents_.find(params.at("textDocument").at("uri").get<std::string>());
    if (!found) throw RpcError{ErrorCode::InvalidParams, NOT_OPEN};
    return *found;
}

const Analysis& Session::analysis(Document& document) const {
    // The result is cached in the document, not in the session, which is why this method can be
    // const.
    if (!document.analysis) document.analysis = engine_.analyze(document.text);
    return *document.analysis;
}

uint32_t Session::offset(const Document& document, const Json& params) const {
    return document.index->characterOffset(positionFrom(params.at("position")));
}

int Session::millisecondsUntilDue() const {
    if (pending_.empty()) return -1;
    auto next = std::min_element(pending_.begin(), pending_.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    // Rounds up: 0.4 ms left gives 1, whereas 0 would make the server loop spin until the
    // deadline. An overdue deadline is clamped to 0, which keeps it apart from the -1 for "none".
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(next->second - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(wait)>(wait, 0, std::numeric_limits<int>::max()));
}

std::vector<std::string> Session::takeDue() {
    std::vector<std::string> due;
    auto now = Clock::now();
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second <= now) {
            due.push_back(it->first);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    return due;
}

}  // namespace Norv::Lsp

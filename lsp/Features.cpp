/*
 * Answers the editor's language queries. Each handler finds the document named in the params, asks
 * the session for its analysis and reshapes the outcome into protocol JSON. A cursor position
 * comes in through the session as an offset, and spans go back out as line and column ranges
 * through the document's text index. Where there is nothing to show, a handler replies with null
 * or an empty list. Rename goes further: it builds the new text, analyzes that too and compares
 * the two before it hands out edits. The helpers above the handlers do the reshaping: outline
 * nesting, token encoding and span replacement.
 */
#include "lsp/Handlers.h"
#include "lsp/Names.h"
#include "lsp/Protocol.h"

#include <algorithm>
#include <optional>

namespace Norv::Lsp {

namespace {

// The messages a refused rename sends back with ErrorCode::RequestFailed.
constexpr const char* CANNOT_RENAME = "Only the script's own variables, parameters and functions can be renamed.";
constexpr const char* INVALID_NAME = "A new name is a letter or \"_\" followed by letters, digits and \"_\".";
constexpr const char* NAME_CHANGES_MEANING = "The new name would change what the script means.";

constexpr int HIGHLIGHT_TEXT = 1;

// The end counts as inside, so a cursor resting just after the last letter still finds the name: a
// span at 4 of length 3 covers offsets 4 to 7.
bool contains(SourceSpan span, uint32_t offset) {
    return span.position <= offset && offset <= span.end();
}

// Null when the analysis has no symbol at the offset. The pointer leads into the analysis's own
// symbols, so it must not be used after that analysis is gone.
const Symbol* symbolAt(const Analysis& analysis, uint32_t offset) {
    auto index = analysis.symbolAt(offset);
    return index ? &analysis.symbols().at(*index) : nullptr;
}

// The occurrence of the symbol's name (its declaration or a use) that covers `offset`.
std::optional<SourceSpan> occurrenceAt(const Symbol& symbol, uint32_t offset) {
    // An empty name span would still match its own position, because the test includes the end, so
    // the length is checked first.
    if (symbol.nameSpan.length > 0 && contains(symbol.nameSpan, offset)) return symbol.nameSpan;
    auto found = std::find_if(symbol.references.begin(), symbol.references.end(),
                              [offset](SourceSpan span) { return contains(span, offset); });
    if (found == symbol.references.end()) return std::nullopt;
    return *found;
}

// The kinds a script declares itself and may therefore rename. A kind not listed here, such as a
// built-in or a host function, is refused by default, so a new kind stays unrenamable until it is
// added.
bool ownDeclaration(const Symbol& symbol) {
    switch (symbol.kind) {
    case SymbolKind::Global:
    case SymbolKind::Local:
    case SymbolKind::Parameter:
    case SymbolKind::Function: return true;
    default: return false;
    }
}

// Gives a reference into `params`, valid only as long as they are. A missing key or a value that
// is not a string throws the JSON library's exception.
const std::string& uriOf(const Json& params) {
    return params.at("textDocument").at("uri").get_ref<const std::string&>();
}

// Declared as plain text so that the client does not read characters such as "*" or "_" in the
// text as Markdown.
Json markup(const std::string& text) {
    return {{"kind", "plaintext"}, {"value", text}};
}

// The parameters' stretches, given in bytes of the label, in the client's code units.
Json signatureParameters(const SignatureHelp::Overload& overload, PositionEncoding encoding) {
    Json parameters = Json::array();
    std::string_view label = overload.label;
    for (auto [start, end] : overload.parameters) {
        // Both ends are kept inside the label and in order: in a label of 10 bytes, the stretch 8
        // to 14 becomes 8 to 10. The start is limited first, because std::clamp needs its lower
        // bound to be no greater than its upper one.
        start = std::min<uint32_t>(start, static_cast<uint32_t>(label.size()));
        end = std::clamp<uint32_t>(end, start, static_cast<uint32_t>(label.size()));
        // An offset in code units is the length of the label's text before it. With UTF-16, a
        // prefix "é(" of 3 bytes gives 2.
        parameters.push_back({{"label", {codeUnitLength(label.substr(0, start), encoding),
                                         codeUnitLength(label.substr(0, end), encoding)}}});
    }
    return parameters;
}

// Builds one entry around children that are already converted; the nested and the flat listing
// both use it.
Json outlineEntry(const OutlineItem& item, const TextIndex& index, Json children) {
    // The protocol wants the name inside the whole stretch.
    bool nameInside = item.extent.position <= item.nameSpan.position && item.nameSpan.end() <= item.extent.end();
    // The protocol does not allow an empty name, so "?" takes its place. When the name lies
    // outside the extent, the extent itself becomes the selection range, which keeps that range
    // enclosed.
    return {{"name", item.name.empty() ? std::string("?") : item.name},
            {"detail", item.detail},
            {"kind", symbolKind(item.kind)},
            {"range", rangeOf(index, item.extent)},
            {"selectionRange", rangeOf(index, nameInside ? item.nameSpan : item.extent)},
            {"children", std::move(children)}};
}

// Editors' JSON readers, and the server's own writer, recurse on nesting, and functions nest
// thousands deep: down to this depth the outline keeps its shape, below it the rest is listed
// flat, in source order, under the item at this depth.
constexpr int MAX_OUTLINE_DEPTH = 32;

// Lists what is below `item` as entries without children, parents before their own children. A
// stack on the heap replaces recursion, so deep nesting does not use up the call stack.
Json flatDescendants(const OutlineItem& item, const TextIndex& index) {
    Json flat = Json::array();
    std::vector<const OutlineItem*> pending;
    auto pushChildren = [&pending](const OutlineItem& parent) {
        // Pushed last to first, so the first child is popped first. For children A (holding A1 and
        // A2) and B the order is A, A1, A2, B.
        for (auto child = parent.children.rbegin(); child != parent.children.rend(); ++child) pending.push_back(&*child);
    };
    pushChildren(item);
    while (!pending.empty()) {
        const OutlineItem* next = pending.back();
        pending.pop_back();
        flat.push_back(outlineEntry(*next, index, Json::array()));
        pushChildren(*next);
    }
    return flat;
}

// Recurses from depth 0 at the top level. An item at depth 31 is the last to be reached this way,
// since 31 + 1 meets the limit of 32; its descendants then come as one flat list.
Json outlineItem(const OutlineItem& item, const TextIndex& index, int depth) {
    if (depth + 1 >= MAX_OUTLINE_DEPTH) return outlineEntry(item, index, flatDescendants(item, index));
    Json children = Json::array();
    for (const OutlineItem& child : item.children) children.push_back(outlineItem(child, index, depth + 1));
    return outlineEntry(item, index, std::move(children));
}

// Relative positions, as the protocol encodes semantic tokens; a token that spans lines (a
// block comment, a string with a line break) becomes one piece per line.
class SemanticTokenWriter {
public:
    // Keeps a reference to the index, which must outlive the writer.
    explicit SemanticTokenWriter(const TextIndex& index) : index_(index) {}

    void add(const SemanticToken& token) {
        auto [type, modifiers] = semanticTokenType(token);
        Range range = index_.range(token.span.position, token.span.length);
        for (uint32_t line = range.start.line; line <= range.end.line; ++line) {
            uint32_t start = line == range.start.line ? range.start.character : 0;
            uint32_t end = line == range.end.line ? range.end.character : index_.lineLength(line);
            // Skips pieces without length, such as an empty line inside a block comment.
            if (end > start) piece(line, start, end - start, type, modifiers);
        }
    }

    Json take() const { return data_; }

private:
    // The start is relative to the previous piece only on the same line; on a new line it counts
    // from column 0. Pieces at (2, 4), (2, 10) and (5, 3) are written with the deltas (2, 4), (0,
    // 6) and (3, 3). The subtractions are unsigned, so a piece that went backwards would wrap to a
    // huge number.
    void piece(uint32_t line, uint32_t start, uint32_t length, uint32_t type, uint32_t modifiers) {
        uint32_t deltaStart = line == line_ ? start - start_ : start;
        data_.insert(data_.end(), {line - line_, deltaStart, length, type, modifiers});
        line_ = line;
        start_ = start;
    }

    const TextIndex& index_;
    // Five numbers a piece: line delta, start delta, length, type, modifiers.
    std::vector<uint32_t> data_;
    // Line and start of the last piece written. Both begin at 0, which makes the first piece's
    // deltas its absolute position.
    uint32_t line_ = 0;
    uint32_t start_ = 0;
};

// The text with every span (in characters, in source order, not overlapping) replaced.
std::string replaceSpans(std::string_view text, const std::vector<SourceSpan>& spans, std::string_view replacement) {
    // Replacing the spans {0, 1} and {4, 1} of "x = x" by "ab" gives "ab = ab": copy up to a span,
    // skip it, append the replacement, and go on from there.
    std::string result;
    size_t byte = 0;
    uint32_t character = 0;
    // Moves on to the character `target`, copying what it passes or dropping it. Spans count
    // characters while the text is UTF-8 bytes, so both counters advance together, one whole
    // character at a time.
    auto advanceTo = [&](uint32_t target, bool copy) {
        while (character < target && byte < text.size()) {
            // Takes the lead byte, then the continuation bytes (10xxxxxx) that belong to the same
            // character.
            size_t start = byte++;
            while (byte < text.size() && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80) ++byte;
            if (copy) result.append(text.substr(start, byte - start));
            ++character;
        }
    };
    for (SourceSpan span : spans) {
        advanceTo(span.position, true);
        advanceTo(span.end(), false);
        result.append(replacement);
    }
    // What follows the last span; `byte` never passes the text's size, so substr() cannot throw.
    result.append(text.substr(byte));
    return result;
}

// Where the spans are after each has been replaced by `name` (ASCII: one character a byte).
std::vector<SourceSpan> shiftedSpans(const std::vector<SourceSpan>& spans, std::string_view name) {
    std::vector<SourceSpan> shifted;
    // How far earlier replacements have moved the text, signed because a shorter name moves it
    // left. For the spans {0, 1} and {4, 1} and the name "ab" the result is {0, 2} and {5, 2}.
    int64_t shift = 0;
    auto length = static_cast<uint32_t>(name.size());
    for (SourceSpan span : spans) {
        shifted.push_back({static_cast<uint32_t>(span.position + shift), length});
        shift += int64_t{length} - span.length;
    }
    return shifted;
}

// Given both ends of both lists, std::equal also finds lists of different lengths unequal.
bool sameSpans(const std::vector<SourceSpan>& a, const std::vector<SourceSpan>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](SourceSpan x, SourceSpan y) {
        return x.position == y.position && x.length == y.length;
    });
}

}  // namespace

// A null result means there is nothing to show at this position.
Json hover(Session& session, const Json& params) {
    Document& document = session.document(params);
    const Analysis& analysis = session.analysis(document);
    uint32_t offset = session.offset(document, params);
    std::string text = analysis.hover(offset);
    if (text.empty()) return nullptr;
    Json result = {{"contents", markup(text)}};
    // The range tells the editor which text the hover belongs to. It is left out when no symbol's
    // name or use covers the offset.
    if (const Symbol* symbol = symbolAt(analysis, offset))
        if (auto span = occurrenceAt(*symbol, offset)) result["range"] = rangeOf(*document.index, *span);
    return result;
}

Json completion(Session& session, const Json& params) {
    Document& document = session.document(params);
    Json items = Json::array();
    for (const Completion& entry : session.analysis(document).completions(session.offset(document, params))) {
        Json item = {{"label", entry.label}, {"kind", completionKind(entry.kind)}, {"detail", entry.detail}};
        if (!entry.description.empty()) item["documentation"] = markup(entry.description);
        items.push_back(std::move(item));
    }
    // Tells the client the list is whole, so it can filter it as the user types without asking
    // again.
    return {{"isIncomplete", false}, {"items", std::move(items)}};
}

// The encoding is passed along because the parameters' places in the label are sent as offsets,
// not as text.
Json signatureHelp(Session& session, const Json& params) {
    Document& document = session.document(params);
    auto help = session.analysis(document).signatureHelp(session.offset(document, params));
    if (!help) return nullptr;
    Json signatures = Json::array();
    for (const SignatureHelp::Overload& overload : help->overloads) {
        Json signature = {{"label", overload.label}, {"parameters", signatureParameters(overload, session.encoding())}};
        if (!overload.description.empty()) signature["documentation"] = markup(overload.description);
        signatures.push_back(std::move(signature));
    }
    return {{"signatures", std::move(signatures)},
            {"activeSignature", help->activeOverload},
            {"activeParameter", help->activeParameter}};
}

Json definition(Session& session, const Json& params) {
    Document& document = session.document(params);
    auto span = session.analysis(document).definition(session.offset(document, params));
    if (!span) return nullptr;
    // The location carries the request's own URI: a definition is looked up within the one
    // document.
    return location(uriOf(params), *document.index, *span);
}

Json references(Session& session, const Json& params) {
    Document& document = session.document(params);
    // Required by the protocol; without it `at` throws before the analysis is asked.
    bool includeDeclaration = params.at("context").at("includeDeclaration").get<bool>();
    Json locations = Json::array();
    for (SourceSpan span : session.analysis(document).references(session.offset(document, params), includeDeclaration))
        locations.push_back(location(uriOf(params), *document.index, span));
    return locations;
}

// The same search as for references, with the declaration included. Reads and writes are not told
// apart, so each occurrence gets the same kind.
Json documentHighlight(Session& session, const Json& params) {
    Document& document = session.document(params);
    Json highlights = Json::array();
    for (SourceSpan span : session.analysis(document).references(session.offset(document, params), true))
        highlights.push_back({{"range", rangeOf(*document.index, span)}, {"kind", HIGHLIGHT_TEXT}});
    return highlights;
}

// Applies the same test of the symbol's kind as rename(), so the editor learns before asking for a
// name that a place cannot be renamed. The new name is not known yet; only rename() can judge it.
Json prepareRename(Session& session, const Json& params) {
    Document& document = session.document(params);
    const Analysis& analysis = session.analysis(document);
    uint32_t offset = session.offset(document, params);
    const Symbol* symbol = symbolAt(analysis, offset);
    auto span = symbol && ownDeclaration(*symbol) ? occurrenceAt(*symbol, offset) : std::nullopt;
    if (!span) return nullptr;
    return {{"range", rangeOf(*document.index, *span)}, {"placeholder", symbol->name}};
}

// Renaming is refused when the renamed script reads differently: more errors (the new name is a
// keyword or clashes with a declaration) or other uses of the name (it shadows or is shadowed).
Json rename(Session& session, const Json& params) {
    Document& document = session.document(params);
    std::string newName = params.at("newName").get<std::string>();
    // Checked before anything is computed with the name: shiftedSpans() takes its bytes for
    // characters, which holds only for ASCII.
    if (!isIdentifier(newName)) throw RpcError{ErrorCode::RequestFailed, INVALID_NAME};
    const Analysis& analysis = session.analysis(document);
    uint32_t offset = session.offset(document, params);
    const Symbol* symbol = symbolAt(analysis, offset);
    if (!symbol || !ownDeclaration(*symbol)) throw RpcError{ErrorCode::RequestFailed, CANNOT_RENAME};
    // The declaration and the uses. replaceSpans() and shiftedSpans() rely on their being in
    // source order.
    std::vector<SourceSpan> spans = analysis.references(offset, true);
    // Also guards the call to front() below.
    if (spans.empty()) throw RpcError{ErrorCode::RequestFailed, CANNOT_RENAME};

    Analysis renamed = session.analyze(replaceSpans(document.text, spans, newName));
    // Errors are compared by number, so a script that already has some can still be renamed. The
    // first span keeps its position, as nothing before it changes, and so finds the same symbol in
    // the new text. If an inner declaration of the new name captured one of the uses, that use
    // would be absent from the new list and the lists would differ.
    if (renamed.diagnostics().size() > analysis.diagnostics().size() ||
        !sameSpans(renamed.references(spans.front().position, true), shiftedSpans(spans, newName)))
        throw RpcError{ErrorCode::RequestFailed, NAME_CHANGES_MEANING};

    // The ranges refer to the text before the rename, since the protocol applies the edits of one
    // reply to the original document, not one after another.
    Json edits = Json::array();
    for (SourceSpan span : spans) edits.push_back({{"range", rangeOf(*document.index, span)}, {"newText", newName}});
    return {{"changes", {{uriOf(params), std::move(edits)}}}};
}

Json documentSymbol(Session& session, const Json& params) {
    Document& document = session.document(params);
    Json items = Json::array();
    for (const OutlineItem& item : session.analysis(document).outline()) items.push_back(outlineItem(item, *document.index, 0));
    return items;
}

// Passes the tokens on in the order the analysis lists them, which the relative encoding needs to
// be source order.
Json semanticTokensFull(Session& session, const Json& params) {
    Document& document = session.document(params);
    SemanticTokenWriter writer(*document.index);
    for (const SemanticToken& token : session.analysis(document).semanticTokens()) writer.add(token);
    return {{"data", writer.take()}};
}

// Gives lines without columns, so the editor folds whole lines.
Json foldingRange(Session& session, const Json& params) {
    Document& document = session.document(params);
    Json ranges = Json::array();
    for (const FoldingRange& range : session.analysis(document).foldingRanges()) {
        // The analysis counts lines from 1, the protocol from 0.
        ranges.push_back({{"startLine", range.startLine - 1},
                          {"endLine", range.endLine - 1},
                          {"kind", range.comment ? "comment" : "region"}});
    }
    return ranges;
}

}  // namespace Norv::Lsp

#pragma once

#include "lsp/TextPositions.h"
#include "norv/Analysis.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The open documents, kept in step with the client's copies by full and incremental changes.
namespace Norv::Lsp {

// The largest document kept; positions in the engine are 32-bit character offsets.
inline constexpr size_t MAX_DOCUMENT_BYTES = size_t{256} << 20;

struct Document {
    std::string text;
    int64_t version = 0;
    // Over `text`; remade on every change.
    std::unique_ptr<TextIndex> index;
    // Of the current text, once asked for; dropped on every change.
    std::optional<Analysis> analysis;
};

// One entry of a didChange: the whole new text, or a range of the old one replaced.
struct TextChange {
    std::optional<Range> range;
    std::string text;
};

class DocumentStore {
public:
    explicit DocumentStore(PositionEncoding encoding) : encoding_(encoding) {}

    void setEncoding(PositionEncoding encoding) { encoding_ = encoding; }
    PositionEncoding encoding() const { return encoding_; }

    // False (and nothing kept) when the text is larger than MAX_DOCUMENT_BYTES.
    bool open(const std::string& uri, std::string text, int64_t version);
    // Applies the changes in order. False when the document is not open, or when it would
    // grow past MAX_DOCUMENT_BYTES: it is then closed, since the client's copy can no longer be
    // followed.
    bool change(const std::string& uri, std::vector<TextChange> changes, int64_t version);
    void close(const std::string& uri);
    Document* find(const std::string& uri);

private:
    void reindex(Document& document) const;

    PositionEncoding encoding_;
    std::map<std::string, Document> documents_;
};

}  // namespace Norv::Lsp

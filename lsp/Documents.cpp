/*
 * Keeps each open text beside an index built from it. Edits store the new text first and then call
 * reindex, so neither index nor analysis describes older text. A pointer from find lasts until its
 * document is erased.
 */
#include "lsp/Documents.h"

namespace Norv::Lsp {

void DocumentStore::reindex(Document& document) const {
    document.index = std::make_unique<TextIndex>(document.text, encoding_);
    document.analysis.reset();
}

bool DocumentStore::open(const std::string& uri, std::string text, int64_t version) {
    if (text.size() > MAX_DOCUMENT_BYTES) {
        documents_.erase(uri);
        return false;
    }
    Document& document = documents_[uri];
    document.text = std::move(text);
    document.version = version;
    reindex(document);
    return true;
}

bool DocumentStore::change(const std::string& uri, std::vector<TextChange> changes, int64_t version) {
    Document* document = find(uri);
    if (!document) return false;
    for (TextChange& change : changes) {
        if (!change.range) {
            document->text = std::move(change.text);
        } else {
            size_t start = document->index->byteOffset(change.range->start);
            // An end before the start becomes an insertion: offsets 5 and 3 give length 0, where
            // end - start would otherwise wrap and erase all text after start.
            size_t end = std::max(start, document->index->byteOffset(change.range->end));
            document->text.replace(start, end - start, change.text);
        }
        if (document->text.size() > MAX_DOCUMENT_BYTES) {
            // This destroys *document, so nothing may use it afterwards.
            close(uri);
            return false;
        }
        // Done per change, because the next range refers to the text this one left.
        reindex(*document);
    }
    document->version = version;
    return true;
}

void DocumentStore::close(const std::string& uri) {
    documents_.erase(uri);
}

Document* DocumentStore::find(const std::string& uri) {
    auto found = documents_.find(uri);
    return found == documents_.end() ? nullptr : &found->second;
}

}  // namespace Norv::Lsp

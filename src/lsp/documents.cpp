/*
 * Holds each open document's text under its URI and edits it in place. Opening sets the entry
 * whether or not one is there; edits then apply in call order, each range read against the text
 * the last one left. The version is stored apart from the edits.
 */
#include "lsp/documents.h"

#include <algorithm>

namespace pdrchk::lsp {

void DocumentStore::open(const std::string& uri, std::string text, int version) {
    if (text.size() > kMaxDocumentBytes) {
        text.resize(kMaxDocumentBytes);
    }
    documents_[uri] = Document{std::move(text), version};
}

void DocumentStore::close(const std::string& uri) {
    documents_.erase(uri);
}

// The pointer leads into the map: it holds until that document is closed, and later edits show
// through it.
const Document* DocumentStore::find(const std::string& uri) const {
    const auto found = documents_.find(uri);
    return found == documents_.end() ? nullptr : &found->second;
}

ChangeOutcome DocumentStore::change(const std::string& uri, const ContentChange& change,
                                    PositionEncoding encoding) {
    const auto found = documents_.find(uri);
    if (found == documents_.end()) {
        return ChangeOutcome::unknown_document;
    }
    std::string& text = found->second.text;
    if (change.range) {
        // The replaced bytes are not taken off: in a 10 MiB text, 7 MiB in place of 8 MiB is
        // refused.
        if (text.size() + change.text.size() > kMaxDocumentBytes) {
            return ChangeOutcome::too_large;
        }
    } else if (change.text.size() > kMaxDocumentBytes) {
        return ChangeOutcome::too_large;
    }
    if (!change.range) {
        text = change.text;
        return ChangeOutcome::applied;
    }
    // In place: a keystroke moves the bytes after it, and copies nothing else.
    auto [from, to] = offsets_in_text(text, change.range->start, change.range->end, encoding);
    // `replace` needs the lower offset first, or `to - from` would wrap round.
    if (from > to) {
        std::swap(from, to);
    }
    text.replace(from, to - from, change.text);
    return ChangeOutcome::applied;
}

void DocumentStore::set_version(const std::string& uri, int version) {
    const auto found = documents_.find(uri);
    if (found != documents_.end()) {
        found->second.version = version;
    }
}

}  // namespace pdrchk::lsp

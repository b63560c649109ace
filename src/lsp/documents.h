// The open documents as the editor holds them: their text (UTF-8, with the line ends the
// buffer holds), their version, and the edits that change them, whole or by range.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "lsp/positions.h"

namespace pdrchk::lsp {

// A document larger than this takes no more edits: the linter reads far less of it.
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{16} * 1024 * 1024;

struct Document {
    std::string text;
    int version = 0;
};

struct Range {
    Position start;
    Position end;
    bool operator==(const Range&) const = default;
};

// One edit as the editor sends it: a range and its new text, or the whole text.
struct ContentChange {
    std::optional<Range> range;
    std::string text;
};

enum class ChangeOutcome { applied, unknown_document, too_large };

class DocumentStore {
  public:
    void open(const std::string& uri, std::string text, int version);
    void close(const std::string& uri);
    const Document* find(const std::string& uri) const;
    // Applies one edit; a range is counted in `encoding`. Nothing changes when it fails.
    ChangeOutcome change(const std::string& uri, const ContentChange& change,
                         PositionEncoding encoding);
    void set_version(const std::string& uri, int version);

  private:
    std::map<std::string, Document> documents_;
};

}  // namespace pdrchk::lsp

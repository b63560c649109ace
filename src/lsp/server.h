// pdrlint's language server: JSON-RPC over a byte stream, the open documents, and the answers
// an editor asks for (diagnostics pushed and pulled, quick fixes and fix-all, formatting,
// hover, the outline, completion). Every message is answered from the same findings and
// fixes as pdrlint's command line; nothing but protocol messages is written to `write`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lsp/analysis.h"
#include "lsp/documents.h"
#include "lsp/framing.h"

namespace pdrchk::lsp {

using Json = nlohmann::ordered_json;

// What the server learns from outside its messages: where a document lies, what its folder
// and configuration say of it, and the bytes that were saved.
class Surroundings {
  public:
    Surroundings() = default;
    Surroundings(const Surroundings&) = delete;
    Surroundings& operator=(const Surroundings&) = delete;
    virtual ~Surroundings() = default;

    virtual DocumentPlace place_of(const std::string& uri) = 0;
    // The bytes of the file that `uri` names as they are on disk, or nothing (no file: URI, or
    // it cannot be read).
    virtual std::optional<std::string> saved_bytes(const std::string& uri) = 0;
};

struct ServerOutput {
    std::function<void(std::string_view)> write;  // framed protocol messages
    std::function<void(std::string_view)> log;    // lines for a person, each ending in LF
};

// The JSON-RPC error codes the server answers with.
enum class ErrorCode : std::int32_t {
    parse_error = -32700,
    invalid_request = -32600,
    method_not_found = -32601,
    invalid_params = -32602,
    internal_error = -32603,
    server_not_initialized = -32002,
    request_cancelled = -32800,
};

class Server {
  public:
    Server(Surroundings& surroundings, ServerOutput output, std::string version);

    // Reads and answers messages until `exit` or the end of the stream; the exit status: 0
    // after `shutdown`, else 1.
    int run(ByteSource& source);
    // One frame, as run() takes it; public for the tests.
    void take(const Frame& frame);
    bool ended() const { return ended_; }
    int exit_status() const { return shut_down_ ? 0 : 1; }

  private:
    struct Open {
        DocumentPlace place;
        std::uint64_t revision = 0;  // counts the text's changes, whatever the versions say
        std::optional<Analysis> analysis;
        std::uint64_t analysed = 0;     // the revision `analysis` is of
        std::optional<Analysis> saved;  // the bytes on disk, when they differ from the text
    };

    void handle(const Json& message);
    void handle_request(const Json& id, const std::string& method, const Json& params);
    void handle_notification(const std::string& method, const Json& params);
    Json answer(const std::string& method, const Json& params);

    Json initialize(const Json& params);
    void did_open(const Json& params);
    void did_change(const Json& params);
    void did_save(const Json& params);
    void did_close(const Json& params);
    Json pull_diagnostics(const Json& params);
    Json code_actions(const Json& params);
    Json formatting(const Json& params);
    Json hover(const Json& params);
    Json document_symbols(const Json& params);
    Json completion(const Json& params);

    // The analysis of an open text, with the fields' lines when asked.
    const Analysis& analysis_of(const std::string& uri, bool with_fields = true);
    // The analysis the diagnostics show: the bytes on disk after a save that found them
    // different, else the text.
    const Analysis& shown_analysis(const std::string& uri);
    Json diagnostics_of(const std::string& uri);
    std::string result_id(const std::string& uri);
    void publish(const std::string& uri);
    void publish_pending();
    std::vector<TextEdit> fix_all_edits(const std::string& uri);
    Json json_of(const TextEdit& edit) const;
    Json json_of(const Range& range) const;

    void respond(const Json& id, Json result);
    void respond_error(const Json& id, ErrorCode code, std::string_view message);
    void send(const Json& message);
    void log(std::string_view line);

    Surroundings& surroundings_;
    ServerOutput output_;
    std::string version_;
    DocumentStore documents_;
    std::map<std::string, Open> open_;
    std::set<std::string> unpublished_;
    // The ids that the cancellations of the batch being answered name.
    std::set<std::string> cancelled_;
    PositionEncoding encoding_ = PositionEncoding::utf16;
    bool related_information_ = false;
    bool hierarchical_symbols_ = false;
    bool pull_only_ = false;
    std::string code_url_;  // with "{code}" for the code, from the initialization options
    bool initialized_ = false;
    bool shut_down_ = false;
    bool ended_ = false;
};

// The largest number of messages read ahead and taken as one batch.
inline constexpr std::size_t kMaxBatch = 256;
// Cancellations remembered in one batch.
inline constexpr std::size_t kMaxCancelled = 1024;

}  // namespace pdrchk::lsp

// A client for the language server's tests: messages framed into one input stream, the
// server run over them in memory (or the whole of pdrlint --lsp over the fake system), and
// what it wrote read back as messages.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/framing.h"
#include "lsp/server.h"

namespace pdrchk::testing {

using Json = nlohmann::ordered_json;

// Runs a whole client session in memory: a test joins framed messages with +, serve passes them to
// lsp::Server through a MemorySource, and the server's output is parsed back into a ServerRun. A
// session normally starts with initialize and ends with shutdown_and_exit. response_to and
// published then pick answers and pushed diagnostics out of the parsed messages. The block size
// decides how much input the server sees per read, which matters to tests on cancelling and on
// batched edits.
class MemorySource : public lsp::ByteSource {
  public:
    // The small default cuts headers and bodies across reads, so ordinary tests exercise the
    // reassembly too.
    explicit MemorySource(std::string bytes, std::size_t block = 7)
        : bytes_(std::move(bytes)), block_(block) {}
    std::size_t read_some(std::span<char> buffer) override {
        // Bounded by the buffer, by what is left and by the block. With 20 bytes and a block of 7
        // the reads give 7, 7, 6 and then 0, which marks the end.
        const std::size_t count = std::min({buffer.size(), bytes_.size() - at_, block_});
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), count, buffer.begin());
        at_ += count;
        return count;
    }

  private:
    std::string bytes_;
    std::size_t block_;
    std::size_t at_ = 0;
};

// Ids should differ within a session, since response_to returns the first match; initialize takes
// 0 and shutdown_and_exit takes 999 by default.
inline std::string request(int id, std::string_view method, Json params = Json::object()) {
    return lsp::framed(
        Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump());
}

// Without an id, a message asks for no answer under JSON-RPC.
inline std::string notification(std::string_view method, Json params = Json::object()) {
    return lsp::framed(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
}

// The messages of a stream the server wrote; a frame that is not one fails the test.
inline std::vector<Json> messages_in(std::string_view stream) {
    std::vector<Json> messages;
    MemorySource source{std::string(stream), 4096};
    lsp::FrameReader reader(source);
    for (lsp::Frame frame = reader.next(); frame.kind != lsp::FrameKind::end;
         frame = reader.next()) {
        // A broken frame becomes an object with neither "jsonrpc" nor "method", so checks on the
        // messages see it. Json::parse throws when a body is not JSON.
        messages.push_back(frame.kind == lsp::FrameKind::message
                               ? Json::parse(frame.body)
                               : Json{{"broken frame", frame.problem}});
    }
    return messages;
}

// The pointer leads into the given vector and holds only as long as that does; it is null when no
// answer has the id.
inline const Json* response_to(const std::vector<Json>& messages, int id) {
    const auto found = std::find_if(messages.begin(), messages.end(), [&](const Json& message) {
        // A message with a method is a request of the server's own, whose id may equal one of the
        // client's.
        return message.contains("id") && message["id"] == id && !message.contains("method");
    });
    return found == messages.end() ? nullptr : &*found;
}

inline std::vector<Json> published(const std::vector<Json>& messages) {
    std::vector<Json> all;
    for (const Json& message : messages) {
        if (message.value("method", "") == "textDocument/publishDiagnostics") {
            all.push_back(message["params"]);
        }
    }
    return all;
}

inline std::string initialize(bool utf8 = false) {
    Json capabilities = {{"textDocument",
                          {{"publishDiagnostics", {{"relatedInformation", true}}},
                           {"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}};
    if (utf8) {
        // UTF-8 stands first as the preferred encoding. Without this entry the protocol's default,
        // UTF-16, applies.
        capabilities["general"] = {{"positionEncodings", Json::array({"utf-8", "utf-16"})}};
    }
    return request(0, "initialize", {{"capabilities", capabilities}}) + notification("initialized");
}

// The text must be valid UTF-8, because dump() throws on other bytes.
inline std::string did_open(std::string_view uri, std::string_view text, int version = 1) {
    return notification(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uri}, {"languageId", "pdr"}, {"version", version}, {"text", text}}}});
}

inline Json position(int line, int character) {
    return {{"line", line}, {"character", character}};
}

// Lines and characters count from 0, and the end is exclusive.
inline Json range(int line, int character, int end_line, int end_character) {
    return {{"start", position(line, character)}, {"end", position(end_line, end_character)}};
}

// The order matters: an exit with no shutdown before it ends the server with status 1.
inline std::string shutdown_and_exit(int id = 999) {
    return request(id, "shutdown") + notification("exit");
}

// Surroundings without a folder or a file on disk, or with the ones a test gives.
class FixedSurroundings : public lsp::Surroundings {
  public:
    lsp::DocumentPlace place;
    std::optional<std::string> saved;
    lsp::DocumentPlace place_of(const std::string& /*uri*/) override { return place; }
    std::optional<std::string> saved_bytes(const std::string& /*uri*/) override { return saved; }
};

struct ServerRun {
    int status = 0;
    std::vector<Json> messages;
    std::string log;
};

inline ServerRun serve(const std::string& input, lsp::Surroundings& surroundings,
                       std::size_t block = 7) {
    std::string out;
    ServerRun run;
    // The first sink collects the protocol's bytes and the second the log, each call appended with
    // no separator.
    lsp::Server server(surroundings,
                       {[&](std::string_view bytes) { out += bytes; },
                        [&](std::string_view line) { run.log += line; }},
                       "1.0B");
    MemorySource source(input, block);
    run.status = server.run(source);
    run.messages = messages_in(out);
    return run;
}

// For tests that need neither a folder nor a saved file, read in the small default blocks.
inline ServerRun serve(const std::string& input) {
    FixedSurroundings surroundings;
    return serve(input, surroundings);
}

}  // namespace pdrchk::testing

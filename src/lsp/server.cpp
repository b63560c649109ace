/*
 * Runs a language server over framed JSON-RPC messages and answers with lint findings, fixes,
 * hovers, symbols and completions. run reads a batch, notes its cancellations, then sends each
 * frame through take and handle to a request or a notification. Notifications change the open
 * documents and raise their revision; analysis_of compares that revision with the one it last
 * analysed, so the features share one cached analysis. Changed documents wait in unpublished_
 * until the next request or the batch's end. initialize must come first, as it settles the
 * encoding and the client's abilities that later answers depend on.
 */
#include "lsp/server.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>
#include <vector>

#include "format/output.h"
#include "lint/lint_description.h"
#include "lsp/features.h"
#include "lsp/uri.h"

namespace pdrchk::lsp {
namespace {

// A request the server will not answer, with the code that says why.
class Refusal : public std::runtime_error {
  public:
    Refusal(ErrorCode code, const std::string& what) : std::runtime_error(what), code_(code) {}
    ErrorCode code() const { return code_; }

  private:
    ErrorCode code_;
};

constexpr std::string_view kSource = "pdrlint";
constexpr std::string_view kFixAllKind = "source.fixAll.pdrlint";
constexpr std::string_view kQuickFixKind = "quickfix";
constexpr std::string_view kCancelMethod = "$/cancelRequest";
// Stands in the client's codeUrl option for the code of a finding; diagnostics_of fills it in.
constexpr std::string_view kCodeToken = "{code}";
// Added to messages when the findings shown are those of the saved file and not of the open text.
constexpr std::string_view kSavedNote = " (in the bytes on disk)";
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kSeverityInformation = 3;
// The protocol's number for changes sent as ranges; did_change also takes a change without a
// range.
constexpr int kIncrementalSync = 2;
constexpr int kJsonIndentNone = -1;

// Every string in `value` given back the bytes that with_stray_bytes_marked stood in for.
void restore_stray_bytes(Json& value) {
    // Arrays and objects are walked down to their strings. Only values are restored, object keys
    // stay as parsed, and a discarded value passes through untouched.
    if (value.is_string()) {
        value = with_stray_bytes_restored(value.get_ref<const std::string&>());
    } else if (value.is_structured()) {
        for (Json& element : value) {
            restore_stray_bytes(element);
        }
    }
}

// A message's JSON, or a discarded value when it is none; strings may hold any bytes.
Json parsed_message(const std::string& body) {
    // The JSON parser refuses ill-formed UTF-8, so such bytes are marked before parsing and
    // restored after it. A body without them skips both passes.
    if (!holds_stray_bytes(body)) {
        return Json::parse(body, nullptr, false);
    }
    Json message = Json::parse(with_stray_bytes_marked(body), nullptr, false);
    restore_stray_bytes(message);
    return message;
}

// One line of JSON. Bytes that are not UTF-8 become the replacement character; the library's
// default would throw, and a finding's message or a URI may carry such bytes.
std::string dumped(const Json& value) {
    return value.dump(kJsonIndentNone, ' ', false, Json::error_handler_t::replace);
}

bool is_id(const Json& id) {
    return id.is_number_integer() || id.is_string();
}

// The dumped form keeps the types apart: the number 1 gives 1 and the string "1" keeps its quotes,
// so cancelling one does not cancel the other.
std::string id_key(const Json& id) {
    return dumped(id);
}

// A $/cancelRequest notification with an id to cancel; any other shape is handled later as
// the message it is.
bool is_cancellation(const Json& message) {
    // The order matters: on a const value, operator[] may be used only for a key that exists, so
    // each contains comes before its lookup.
    if (!message.is_object() || !message.contains("method") || message["method"] != kCancelMethod ||
        !message.contains("params")) {
        return false;
    }
    const Json& params = message["params"];
    return params.is_object() && params.contains("id") && is_id(params["id"]);
}

// A kind is asked for when `only` is missing or names it or a kind it belongs to.
bool kind_wanted(std::string_view kind, const Json& context) {
    if (!context.is_object() || !context.contains("only") || !context["only"].is_array()) {
        return true;
    }
    return std::any_of(context["only"].begin(), context["only"].end(), [&](const Json& only) {
        if (!only.is_string()) {
            return false;
        }
        const std::string& prefix = only.get_ref<const std::string&>();
        // The dot check makes the prefix end at a whole part of the kind: "source.fixAll" asks for
        // "source.fixAll.pdrlint", but "source.fix" does not, since an "A" follows it.
        return kind == prefix || (kind.starts_with(prefix) && kind.size() > prefix.size() &&
                                  kind[prefix.size()] == '.');
    });
}

// at and get throw a Json::exception on a missing or mistyped member. handle_request turns that
// into invalid_params and handle_notification logs it, so this helper and the two below need no
// checks of their own.
std::string uri_of(const Json& params) {
    return params.at("textDocument").at("uri").get<std::string>();
}

Position position_in(const Json& position) {
    return {position.at("line").get<int>(), position.at("character").get<int>()};
}

Range range_in(const Json& range) {
    return {position_in(range.at("start")), position_in(range.at("end"))};
}

// Both ends count as inside, so a cursor just after the last character still matches: for
// characters 4 to 9 of one line, 9 is in and 10 is out.
bool contains(const Range& range, Position at) {
    const auto before = [](Position a, Position b) {
        return a.line < b.line || (a.line == b.line && a.character <= b.character);
    };
    return before(range.start, at) && before(at, range.end);
}

}  // namespace

Server::Server(Surroundings& surroundings, ServerOutput output, std::string version)
    : surroundings_(surroundings), output_(std::move(output)), version_(std::move(version)) {}

int Server::run(ByteSource& source) {
    FrameReader reader(source);
    while (!ended_) {
        std::vector<Frame> batch;
        // The first read waits for a frame. Those after it are taken only while a message is
        // already waiting, so a batch never delays the answer to what has arrived.
        batch.push_back(reader.next());
        if (batch.back().kind == FrameKind::end) {
            break;
        }
        while (batch.size() < kMaxBatch && reader.message_waiting()) {
            batch.push_back(reader.next());
        }
        // A cancellation read ahead reaches the request it follows.
        for (const Frame& frame : batch) {
            // The search for the method's name is a cheap filter that spares most messages a
            // second parse. A body that merely mentions the name is parsed here and then turned
            // down by is_cancellation.
            if (frame.kind != FrameKind::message ||
                frame.body.find(kCancelMethod) == std::string::npos) {
                continue;
            }
            const Json message = Json::parse(frame.body, nullptr, false);
            // The set is capped, so a flood of cancellations cannot grow it without limit; those
            // past the cap are dropped and their requests answered as usual.
            if (is_cancellation(message) && cancelled_.size() < kMaxCancelled) {
                cancelled_.insert(id_key(message["params"]["id"]));
            }
        }
        for (const Frame& frame : batch) {
            // After an exit the rest of the batch is passed over unread.
            if (!ended_) {
                take(frame);
            }
        }
        // A cancellation of a request answered before it was read is too late to matter.
        cancelled_.clear();
        publish_pending();
    }
    return exit_status();
}

void Server::take(const Frame& frame) {
    // A frame that is no message has nothing to answer; its problem, if it has one, is logged and
    // the loop goes on.
    if (frame.kind != FrameKind::message) {
        if (!frame.problem.empty()) {
            log("pdrlint --lsp: " + frame.problem);
        }
        return;
    }
    const Json message = parsed_message(frame.body);
    if (message.is_discarded()) {
        // The id cannot be known when the message does not parse, so the error carries a null one,
        // as JSON-RPC asks.
        respond_error(nullptr, ErrorCode::parse_error, "the message is not JSON");
        return;
    }
    handle(message);
}

void Server::handle(const Json& message) {
    if (!message.is_object()) {
        respond_error(nullptr, ErrorCode::invalid_request, "a message is a JSON object");
        return;
    }
    const bool has_id = message.contains("id");
    const Json id = has_id ? message["id"] : Json();
    // A null id passes this check but is treated below as no id at all: the message is handled as
    // a notification and gets no response.
    if (has_id && !is_id(id) && !id.is_null()) {
        respond_error(nullptr, ErrorCode::invalid_request, "an id is a number or a string");
        return;
    }
    if (!message.contains("method")) {
        return;  // a response: the server asks nothing of its client
    }
    if (!message["method"].is_string()) {
        respond_error(has_id ? id : Json(), ErrorCode::invalid_request, "a method is a string");
        return;
    }
    const std::string method = message["method"].get<std::string>();
    const Json params = message.contains("params") ? message["params"] : Json::object();
    if (has_id && !id.is_null()) {
        handle_request(id, method, params);
    } else {
        handle_notification(method, params);
    }
}

void Server::handle_request(const Json& id, const std::string& method, const Json& params) {
    // The diagnostics of the edits before a request come before its answer.
    publish_pending();
    // erase both tests and forgets the id, so one cancellation stops one request. This comes
    // before the state checks, so a cancelled request gets this answer even before initialize.
    if (cancelled_.erase(id_key(id)) > 0) {
        respond_error(id, ErrorCode::request_cancelled, "cancelled");
        return;
    }
    if (!initialized_ && method != "initialize") {
        respond_error(id, ErrorCode::server_not_initialized, "initialize comes first");
        return;
    }
    if (shut_down_) {
        respond_error(id, ErrorCode::invalid_request, "the server is shut down");
        return;
    }
    try {
        Json result = answer(method, params);
        // A discarded value is how answer reports an unknown method. Null would not do, as it is a
        // real result of shutdown and of a hover over nothing.
        if (result.is_discarded()) {
            respond_error(id, ErrorCode::method_not_found, "no such method: " + method);
            return;
        }
        respond(id, std::move(result));
    } catch (const Refusal& refusal) {
        // The handlers go from the narrow types to std::exception, which is a base of all the
        // others; placed earlier it would turn every failure into internal_error.
        respond_error(id, refusal.code(), refusal.what());
    } catch (const Json::exception& error) {
        respond_error(id, ErrorCode::invalid_params, error.what());
    } catch (const std::bad_alloc&) {
        respond_error(id, ErrorCode::internal_error, "out of memory");
    } catch (const std::exception& error) {
        respond_error(id, ErrorCode::internal_error, error.what());
    }
}

Json Server::answer(const std::string& method, const Json& params) {
    if (method == "initialize") {
        if (initialized_) {
            throw Refusal(ErrorCode::invalid_request, "initialize was already asked");
        }
        return initialize(params);
    }
    if (method == "shutdown") {
        // From here on requests are refused and notifications other than exit are ignored; the
        // loop itself runs until exit or the end of input.
        shut_down_ = true;
        return nullptr;
    }
    if (method == "textDocument/diagnostic") {
        return pull_diagnostics(params);
    }
    if (method == "textDocument/codeAction") {
        return code_actions(params);
    }
    if (method == "textDocument/formatting") {
        return formatting(params);
    }
    if (method == "textDocument/hover") {
        return hover(params);
    }
    if (method == "textDocument/documentSymbol") {
        return document_symbols(params);
    }
    if (method == "textDocument/completion") {
        return completion(params);
    }
    return Json(Json::value_t::discarded);
}

void Server::handle_notification(const std::string& method, const Json& params) {
    // Tested before the state checks, so exit ends the loop whether or not the client has sent
    // initialize or shutdown.
    if (method == "exit") {
        ended_ = true;
        return;
    }
    if (!initialized_ || shut_down_) {
        return;
    }
    try {
        if (method == "textDocument/didOpen") {
            did_open(params);
        } else if (method == "textDocument/didChange") {
            did_change(params);
        } else if (method == "textDocument/didSave") {
            did_save(params);
        } else if (method == "textDocument/didClose") {
            did_close(params);
        }
        // Any other notification ($/cancelRequest was taken when read) needs nothing.
    } catch (const std::exception& error) {
        // A notification has no response to carry an error, so a failure goes to the log and the
        // server carries on.
        log("pdrlint --lsp: " + method + ": " + error.what());
    }
}

// Reads what the client can do and answers with what the server offers. Each missing member falls
// back to an empty object or array, so a client that sends none of them gets UTF-16, pushed
// diagnostics, notes inside messages and flat symbols.
Json Server::initialize(const Json& params) {
    const Json capabilities = params.value("capabilities", Json::object());
    const Json general = capabilities.value("general", Json::object());
    const Json encodings = general.value("positionEncodings", Json::array());
    // UTF-8 is taken wherever it stands in the client's list, whatever the client prefers. UTF-16
    // is the protocol's default and needs no offer.
    encoding_ = std::find(encodings.begin(), encodings.end(), "utf-8") != encodings.end()
                    ? PositionEncoding::utf8
                    : PositionEncoding::utf16;
    const Json text_document = capabilities.value("textDocument", Json::object());
    related_information_ = text_document.value("publishDiagnostics", Json::object())
                               .value("relatedInformation", false);
    // A client that pulls diagnostics asks for them when it wants them: nothing is pushed.
    pull_only_ = text_document.contains("diagnostic");
    hierarchical_symbols_ = text_document.value("documentSymbol", Json::object())
                                .value("hierarchicalDocumentSymbolSupport", false);
    const Json options = params.value("initializationOptions", Json::object());
    if (options.is_object() && options.contains("codeUrl") && options["codeUrl"].is_string()) {
        code_url_ = options["codeUrl"].get<std::string>();
    }
    // Set only once all the options are read: if one has the wrong type and throws, the server
    // stays uninitialized and the client may ask again.
    initialized_ = true;
    return {
        {"capabilities",
         {{"positionEncoding", encoding_ == PositionEncoding::utf8 ? "utf-8" : "utf-16"},
          {"textDocumentSync",
           {{"openClose", true}, {"change", kIncrementalSync}, {"save", {{"includeText", false}}}}},
          {"diagnosticProvider",
           {{"identifier", kSource},
            {"interFileDependencies", false},
            {"workspaceDiagnostics", false}}},
          {"codeActionProvider", {{"codeActionKinds", Json::array({kQuickFixKind, kFixAllKind})}}},
          {"documentFormattingProvider", true},
          {"hoverProvider", true},
          {"documentSymbolProvider", true},
          {"completionProvider", {{"triggerCharacters", Json::array({":"})}}}}},
        {"serverInfo", {{"name", kSource}, {"version", version_}}}};
}

void Server::did_open(const Json& params) {
    const Json& document = params.at("textDocument");
    const std::string uri = document.at("uri").get<std::string>();
    documents_.open(uri, document.at("text").get<std::string>(), document.value("version", 0));
    Open& open = open_[uri];
    open.place = surroundings_.place_of(uri);
    if (!open.place.trouble.empty()) {
        log("pdrlint --lsp: " + open.place.trouble);
    }
    // The new revision makes analysis_of drop any analysis kept for this URI, and dropping saved
    // keeps findings from an earlier save from being shown for the new text.
    ++open.revision;
    open.saved.reset();
    unpublished_.insert(uri);
}

void Server::did_change(const Json& params) {
    const std::string uri = uri_of(params);
    const auto open = open_.find(uri);
    if (open == open_.end() || documents_.find(uri) == nullptr) {
        log("pdrlint --lsp: a change to a document that is not open: " + uri);
        return;
    }
    // Changes are applied in the order sent, since the protocol gives each range in terms of the
    // text left by the changes before it.
    for (const Json& change : params.at("contentChanges")) {
        ContentChange content{std::nullopt, change.at("text").get<std::string>()};
        if (change.contains("range")) {
            content.range = range_in(change["range"]);
        }
        if (documents_.change(uri, content, encoding_) == ChangeOutcome::too_large) {
            log("pdrlint --lsp: " + uri + ": a change past 16 MiB is not taken");
        }
    }
    const Json& document = params.at("textDocument");
    if (document.contains("version") && document["version"].is_number_integer()) {
        documents_.set_version(uri, document["version"].get<int>());
    }
    ++open->second.revision;
    // The findings of the saved file no longer describe what is being edited, so the display goes
    // back to the open text until the next save.
    open->second.saved.reset();
    unpublished_.insert(uri);
}

void Server::did_save(const Json& params) {
    const std::string uri = uri_of(params);
    const auto open = open_.find(uri);
    const Document* document = documents_.find(uri);
    if (open == open_.end() || document == nullptr) {
        return;
    }
    // The folder may hold other files now.
    open->second.place = surroundings_.place_of(uri);
    // The text is the same but its place may not be, so the revision must rise: the cached
    // analysis and the result id a client holds are both out of date.
    ++open->second.revision;
    open->second.saved.reset();
    const std::optional<std::string> saved = surroundings_.saved_bytes(uri);
    // A second analysis is made only when the file on disk differs from the open text.
    // shown_analysis then prefers it until the next change, save or reopening.
    if (saved && *saved != document->text) {
        open->second.saved = analyse(*saved, open->second.place);
    }
    unpublished_.insert(uri);
}

void Server::did_close(const Json& params) {
    const std::string uri = uri_of(params);
    documents_.close(uri);
    open_.erase(uri);
    // Edits still waiting to be published are forgotten, and the empty list sent below clears what
    // the client shows for the document.
    unpublished_.erase(uri);
    if (pull_only_) {
        return;
    }
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", uri}, {"diagnostics", Json::array()}}}});
}

// Gives the cached analysis of the open text, made anew when the revision has moved on or when
// fields are wanted and the cached one lacks them. One made with fields also serves callers that
// need none. The reference lasts only until the document is next analysed or closed, so a caller
// should not keep it across a call that may ask for fields.
const Analysis& Server::analysis_of(const std::string& uri, bool with_fields) {
    const Document* document = documents_.find(uri);
    const auto open = open_.find(uri);
    if (document == nullptr || open == open_.end()) {
        throw Refusal(ErrorCode::invalid_params, "no such open text: " + uri);
    }
    Open& state = open->second;
    if (!state.analysis || state.analysed != state.revision ||
        (with_fields && !state.analysis->with_fields)) {
        state.analysis = analyse(document->text, state.place, with_fields);
        state.analysed = state.revision;
    }
    return *state.analysis;
}

// For diagnostics only. Fixes, hovers, symbols and completions use analysis_of, because their
// positions must fit the text in the editor.
const Analysis& Server::shown_analysis(const std::string& uri) {
    const Analysis& text = analysis_of(uri, false);
    const Open& state = open_.at(uri);
    return state.saved ? *state.saved : text;
}

Json Server::json_of(const Range& range) const {
    return {{"start", {{"line", range.start.line}, {"character", range.start.character}}},
            {"end", {{"line", range.end.line}, {"character", range.end.character}}}};
}

Json Server::json_of(const TextEdit& edit) const {
    return {{"range", json_of(edit.range)}, {"newText", edit.new_text}};
}

// Builds the list used by both pushed and pulled diagnostics: one entry for each shown finding,
// then one with the closing verdict. The list is therefore never empty for an open document, even
// when nothing was found.
Json Server::diagnostics_of(const std::string& uri) {
    const Analysis& analysis = shown_analysis(uri);
    const bool from_disk = open_.at(uri).saved.has_value();
    // Ranges are worked out in the bytes that were analysed, which after a save may be those on
    // disk and not the open text.
    const std::string_view text = analysis.bytes;
    // Without findings no range has to be converted, so the scan of the whole text for its lines
    // is spared.
    const LineIndex index(analysis.shown.empty() ? std::string_view() : text);
    Json diagnostics = Json::array();
    for (const LintFinding& finding : analysis.shown) {
        const Json range = json_of(range_of(finding, text, index, encoding_));
        std::string message = finding.message;
        if (from_disk) {
            message += kSavedNote;
        }
        Json diagnostic = {
            {"range", range},
            {"severity", finding.severity == Severity::error ? kSeverityError : kSeverityWarning},
            {"code", code_id(finding.code)},
            {"source", kSource},
            {"message", message}};
        if (!code_url_.empty()) {
            std::string url = code_url_;
            // Only the first token is replaced, and a URL without one is used as it is for every
            // finding.
            if (const std::size_t at = url.find(kCodeToken); at != std::string::npos) {
                url.replace(at, kCodeToken.size(), code_id(finding.code));
            }
            diagnostic["codeDescription"] = {{"href", url}};
        }
        if (related_information_ && !finding.notes.empty()) {
            Json related = Json::array();
            for (const std::string& note : finding.notes) {
                // Notes have no place of their own here, so each one points to the range of its
                // finding.
                related.push_back(
                    {{"location", {{"uri", uri}, {"range", range}}}, {"message", note}});
            }
            diagnostic["relatedInformation"] = std::move(related);
        } else {
            // A client that cannot show related information gets the notes as further lines of the
            // message, so they are not lost.
            for (const std::string& note : finding.notes) {
                diagnostic["message"] =
                    diagnostic["message"].get<std::string>() + "\nnote: " + note;
            }
        }
        diagnostics.push_back(std::move(diagnostic));
    }
    std::string verdict = lint::closing_words(analysis.shown_verdict, analysis.ignored_errors);
    if (from_disk) {
        verdict += kSavedNote;
    }
    diagnostics.push_back({{"range", json_of(Range{})},
                           {"severity", kSeverityInformation},
                           {"source", kSource},
                           {"message", verdict}});
    return diagnostics;
}

// The revision serves as the result id: it rises on open, change and save, which are the events
// that can change the diagnostics.
std::string Server::result_id(const std::string& uri) {
    const auto open = open_.find(uri);
    if (open == open_.end()) {
        throw Refusal(ErrorCode::invalid_params, "no such open text: " + uri);
    }
    return std::to_string(open->second.revision);
}

void Server::publish(const std::string& uri) {
    const Document* document = documents_.find(uri);
    if (document == nullptr) {
        return;
    }
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params",
           {{"uri", uri}, {"version", document->version}, {"diagnostics", diagnostics_of(uri)}}}});
}

void Server::publish_pending() {
    // The set holds each URI once, so several edits in one batch lead to a single publication. A
    // moved-from set has no promised content, hence the clear. For a client that pulls, the set is
    // emptied and nothing is sent.
    const std::set<std::string> pending = std::move(unpublished_);
    unpublished_.clear();
    if (pull_only_) {
        return;
    }
    for (const std::string& uri : pending) {
        // An exit taken in this batch means that nothing more is published.
        if (ended_) {
            return;
        }
        publish(uri);
    }
}

Json Server::pull_diagnostics(const Json& params) {
    const std::string uri = uri_of(params);
    const std::string id = result_id(uri);
    // The revision the client already has is still current, so the items need not be built or sent
    // again.
    if (params.contains("previousResultId") && params["previousResultId"] == id) {
        analysis_of(uri, false);  // still an error for a document that is not open
        return {{"kind", "unchanged"}, {"resultId", id}};
    }
    return {{"kind", "full"}, {"resultId", id}, {"items", diagnostics_of(uri)}};
}

// Compares the analysed text with its fixed form and returns the differences as edits, none when
// there is no fixed form. They are based on the open text even while the diagnostics show the
// saved file, because the client applies them to its own buffer.
std::vector<TextEdit> Server::fix_all_edits(const std::string& uri) {
    const Analysis& analysis = analysis_of(uri, false);
    const std::optional<std::string> fixed = fixed_bytes(analysis, open_.at(uri).place);
    if (!fixed) {
        return {};
    }
    return edits_between(analysis.bytes, *fixed, encoding_);
}

Json Server::code_actions(const Json& params) {
    const std::string uri = uri_of(params);
    const Range asked = range_in(params.at("range"));
    const Json context = params.value("context", Json::object());
    const std::vector<TextEdit> edits = fix_all_edits(uri);
    Json actions = Json::array();
    // Both kinds of action are cut from these edits, so without any there is nothing to offer.
    if (edits.empty()) {
        return actions;
    }
    const auto workspace_edit = [&](const std::vector<TextEdit>& chosen) {
        Json list = Json::array();
        for (const TextEdit& edit : chosen) {
            list.push_back(json_of(edit));
        }
        return Json{{"changes", {{uri, list}}}};
    };
    if (kind_wanted(kQuickFixKind, context)) {
        // This call may replace the analysis that fix_all_edits used, which is harmless because
        // the edits were returned by value.
        const Analysis& analysis = analysis_of(uri);
        const LineIndex index(analysis.bytes);
        for (const LintFinding& finding : mended_findings(analysis, open_.at(uri).place)) {
            const Range range = range_of(finding, analysis.bytes, index, encoding_);
            // Overlap is judged by whole lines, so a cursor anywhere on a finding's line is
            // offered its fix.
            if (range.end.line < asked.start.line || range.start.line > asked.end.line) {
                continue;
            }
            std::vector<TextEdit> own;
            std::copy_if(edits.begin(), edits.end(), std::back_inserter(own),
                         [&](const TextEdit& edit) {
                             return edit.range.start.line <= range.end.line &&
                                    edit.range.end.line >= range.start.line;
                         });
            actions.push_back(
                {{"title", "Fix " + std::string(code_id(finding.code)) + ": " + finding.message},
                 {"kind", kQuickFixKind},
                 {"diagnostics", Json::array({{{"range", json_of(range)},
                                               {"code", code_id(finding.code)},
                                               {"source", kSource},
                                               {"message", finding.message}}})},
                 {"edit", workspace_edit(own.empty() ? edits : own)}});
        }
    }
    if (kind_wanted(kFixAllKind, context)) {
        actions.push_back({{"title", "Fix all pdrlint's safe fixes"},
                           {"kind", kFixAllKind},
                           {"edit", workspace_edit(edits)}});
    }
    return actions;
}

// Formatting applies the same edits as the fix-all action; the client's formatting options are not
// read.
Json Server::formatting(const Json& params) {
    Json list = Json::array();
    for (const TextEdit& edit : fix_all_edits(uri_of(params))) {
        list.push_back(json_of(edit));
    }
    return list;
}

// Explains the findings under the cursor or, when there are none, the field whose title is there;
// null if neither applies.
Json Server::hover(const Json& params) {
    const std::string uri = uri_of(params);
    const Position at = position_in(params.at("position"));
    const Analysis& analysis = analysis_of(uri);
    const LineIndex index(analysis.bytes);
    std::string text;
    Range covered{at, at};
    for (const LintFinding& finding : analysis.shown) {
        const Range range = range_of(finding, analysis.bytes, index, encoding_);
        // A finding without a line, marked by 0, belongs to no spot in the text and must not
        // appear on hover. When several match, their texts are joined with a rule between them and
        // the range is that of the last.
        if (finding.line > 0 && contains(range, at)) {
            text += (text.empty() ? "" : "\n\n---\n\n") + explanation_markdown(finding.code);
            covered = range;
        }
    }
    if (text.empty() && at.line >= 0 && at.line < index.line_count()) {
        const std::string_view line = index.line(analysis.bytes, at.line);
        // Field 0 means that no title is under the cursor.
        if (const std::int16_t field = field_titled_at(analysis, line, at.line); field != 0) {
            text = field_markdown(field);
            // The title starts at byte kTitleColonIndex of its line and runs for its own length;
            // both byte offsets are converted to the client's units.
            covered = {{at.line, units_before(line, kTitleColonIndex, encoding_)},
                       {at.line, units_before(line, kTitleColonIndex + pdrchk::title(field).size(),
                                              encoding_)}};
        }
    }
    if (text.empty()) {
        return nullptr;
    }
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", json_of(covered)}};
}

Json Server::document_symbols(const Json& params) {
    const std::string uri = uri_of(params);
    const Analysis& analysis = analysis_of(uri);
    const LineIndex index(analysis.bytes);
    Json symbols = Json::array();
    // Fields are visited by number, so the symbols come in field order and not in the order they
    // stand in the text.
    for (std::int16_t field = 1; field <= kFieldCount; ++field) {
        const std::optional<FieldLines> lines = field_lines(analysis, field);
        if (!lines) {
            continue;
        }
        // Field lines count from 1 and the protocol's from 0. The upper bound keeps a line number
        // past the index on the last line.
        const int first = std::min(lines->first - 1, index.line_count() - 1);
        const int last = std::min(lines->last - 1, index.line_count() - 1);
        const std::string_view title_line = index.line(analysis.bytes, first);
        const std::string_view last_line = index.line(analysis.bytes, last);
        // The range runs to the end of the field's last line, leaving out the line end, while the
        // selection covers only the first line and so lies inside it, as the protocol requires.
        const Range range{{first, 0}, {last, units_before(last_line, last_line.size(), encoding_)}};
        const Range title_range{{first, 0},
                                {first, units_before(title_line, title_line.size(), encoding_)}};
        const std::string name(pdrchk::title(field));
        // The flat form has no detail or selection range, so the field's number reaches only
        // clients that support the hierarchical one.
        if (hierarchical_symbols_) {
            symbols.push_back({{"name", name},
                               {"detail", "field " + std::to_string(field)},
                               {"kind", kFieldSymbolKind},
                               {"range", json_of(range)},
                               {"selectionRange", json_of(title_range)}});
        } else {
            symbols.push_back({{"name", name},
                               {"kind", kFieldSymbolKind},
                               {"location", {{"uri", uri}, {"range", json_of(range)}}}});
        }
    }
    return symbols;
}

Json Server::completion(const Json& params) {
    const std::string uri = uri_of(params);
    const Position at = position_in(params.at("position"));
    const Analysis& analysis = analysis_of(uri);
    const LineIndex index(analysis.bytes);
    if (at.line < 0 || at.line >= index.line_count()) {
        return Json::array();
    }
    const std::string_view line = index.line(analysis.bytes, at.line);
    // Only the text left of the cursor decides what is offered; whatever follows it on the line is
    // left alone.
    const std::string_view typed = line.substr(0, byte_offset_of(line, at.character, encoding_));
    const std::string_view previous = at.line > 0 ? index.line(analysis.bytes, at.line - 1) : "";
    Json items = Json::array();
    // completions_at counts lines from 1, so the protocol's line is raised by one.
    for (const CompletionItem& item : completions_at(analysis, at.line + 1, typed, previous)) {
        // The edit replaces everything from the line's start to the cursor, so each item's new
        // text must be the whole beginning of the line. For the same reason filterText is the new
        // text and not the label: the client matches it against the replaced range.
        const Range range{{at.line, 0}, {at.line, units_before(typed, typed.size(), encoding_)}};
        items.push_back({{"label", item.label},
                         {"kind", item.kind},
                         {"detail", item.detail},
                         {"sortText", item.sort_text},
                         {"filterText", item.new_text},
                         {"textEdit", {{"range", json_of(range)}, {"newText", item.new_text}}}});
    }
    // The list is declared complete, so the client may narrow it by itself as the user types on.
    return {{"isIncomplete", false}, {"items", items}};
}

void Server::respond(const Json& id, Json result) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void Server::respond_error(const Json& id, ErrorCode code, std::string_view message) {
    send({{"jsonrpc", "2.0"},
          {"id", id},
          {"error", {{"code", static_cast<std::int32_t>(code)}, {"message", message}}}});
}

// Every message to the client goes through here, so each gets its frame and the replacement of bad
// bytes in the same way.
void Server::send(const Json& message) {
    output_.write(framed(dumped(message)));
}

// Log lines go to their own output and never into the message stream, where they would break the
// framing.
void Server::log(std::string_view line) {
    std::string text(line);
    text += '\n';
    output_.log(text);
}

}  // namespace pdrchk::lsp

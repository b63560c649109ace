// The page's door into the core: the functions of page_api.h for JavaScript. Bytes cross as
// Uint8Array both ways, so nothing is decoded or re-encoded on the way; texts that are UTF-8
// (the JSON, the explanations) cross as strings.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "web/page_api.h"

namespace pdrchk::web {
namespace {

using emscripten::val;

// The typed memory view only points into the module's own memory, so constructing a new Uint8Array
// from it makes a copy. The array therefore stays valid after the C++ string behind the view is
// destroyed, as happens when each caller below returns.
val byte_array(std::string_view bytes) {
    return val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(bytes.size(),
                                            reinterpret_cast<const unsigned char*>(bytes.data())));
}

val string_list(const std::vector<std::string>& lines) {
    val list = val::array();
    for (const std::string& line : lines) {
        list.call<void>("push", line);
    }
    return list;
}

// Embind accepts a Uint8Array for a std::string parameter and takes its bytes as they are; a
// JavaScript string would arrive encoded as UTF-8 instead.
val lint_for_page(const std::string& bytes) {
    const PageLint lint = lint_bytes(bytes);
    val out = val::object();
    out.set("findingsJson", lint.findings_json);
    out.set("closingLine", lint.closing_line);
    out.set("errors", lint.errors);
    out.set("warnings", lint.warnings);
    out.set("stamped", lint.stamped);
    return out;
}

// The console text and the file go out through byte_array because embind would decode a
// std::string as UTF-8, which garbles bytes outside ASCII.
val check_for_page(const std::string& bytes, const std::string& command_tail) {
    const ConsoleRun run = run_checker(bytes, command_tail);
    val out = val::object();
    out.set("output", byte_array(run.output));
    out.set("file", byte_array(run.file));
    out.set("verificationId", run.verification_id);
    out.set("stampedNow", run.stamped_now);
    return out;
}

// The diff quotes lines of the description, so it crosses as bytes like the file itself, while the
// notes cross as an array of strings.
val fix_for_page(const std::string& bytes) {
    const PageFix fix = fix_bytes(bytes);
    val out = val::object();
    out.set("bytes", byte_array(fix.bytes));
    out.set("notes", string_list(fix.notes));
    out.set("diff", byte_array(fix.diff));
    return out;
}

std::string explain_code_for_page(const std::string& code) {
    return explain_code(code);
}

val template_for_page() {
    return byte_array(template_bytes());
}

}  // namespace
}  // namespace pdrchk::web

// The quoted names are the ones JavaScript calls, so renaming one breaks the page, while the C++
// functions may be renamed freely.
EMSCRIPTEN_BINDINGS(pdrchk_page) {
    emscripten::function("lint", &pdrchk::web::lint_for_page);
    emscripten::function("check", &pdrchk::web::check_for_page);
    emscripten::function("fix", &pdrchk::web::fix_for_page);
    emscripten::function("explain", &pdrchk::web::explain_code_for_page);
    emscripten::function("template", &pdrchk::web::template_for_page);
}

// libFuzzer target: any bytes as the stream an editor sends to pdrlint --lsp. The framing and
// the dispatch take them all in memory; aborts when a promise breaks: the server ends, and
// everything it writes is a whole frame holding one well-formed JSON-RPC 2.0 message.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lsp/framing.h"
#include "lsp/server.h"
#include "promise.h"
#include "support/description.h"

namespace {

class Bytes : public pdrchk::lsp::ByteSource {
  public:
    explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read_some(std::span<char> buffer) override {
        // Odd reads, so a frame is cut at every place some input puts it.
        const std::size_t count = std::min({buffer.size(), bytes_.size(), std::size_t{61}});
        bytes_.copy(buffer.data(), count);
        bytes_.remove_prefix(count);
        return count;
    }

  private:
    std::string_view bytes_;
};

class Folder : public pdrchk::lsp::Surroundings {
  public:
    pdrchk::lsp::DocumentPlace place_of(const std::string& /*uri*/) override {
        return {"README.PDR", std::vector<std::string>{"README.PDR", "TESTPROG.EXE"}, "README.PDR"};
    }
    std::optional<std::string> saved_bytes(const std::string& uri) override {
        // A save whose disk differs, now and then.
        if (uri.size() % 2 == 0) {
            return std::nullopt;
        }
        return pdrchk::testing::Description().set(3, {":COPYRIGHT: \xb8 1994"}).bytes();
    }
};

void expect_well_formed(std::string_view out) {
    Bytes written(out);
    pdrchk::lsp::FrameReader reader(written);
    for (pdrchk::lsp::Frame frame = reader.next(); frame.kind != pdrchk::lsp::FrameKind::end;
         frame = reader.next()) {
        expect(frame.kind == pdrchk::lsp::FrameKind::message, "every frame written is whole");
        const auto message = nlohmann::json::parse(frame.body, nullptr, false);
        expect(message.is_object(), "every message written is a JSON object");
        expect(message.value("jsonrpc", "") == "2.0", "every message says jsonrpc 2.0");
        const bool notification = message.contains("method") && !message.contains("id");
        const bool answer =
            message.contains("id") && (message.contains("result") != message.contains("error"));
        expect(notification || answer, "a message is a notification or one answer");
        if (message.contains("error")) {
            expect(message["error"]["code"].is_number_integer() &&
                       message["error"]["message"].is_string(),
                   "an error has a code and a message");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Folder folder;
    std::string out;
    pdrchk::lsp::Server server(
        folder, {[&](std::string_view bytes) { out += bytes; }, [](std::string_view) {}}, "1.0B");
    Bytes source(input);
    const int status = server.run(source);
    expect(status == 0 || status == 1, "the exit status is 0 or 1");
    expect_well_formed(out);
    return 0;
}

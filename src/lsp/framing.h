// The base layer of the language server protocol: each message is a header of "Name: value"
// lines ending in CR LF (Content-Length, perhaps Content-Type), an empty line, and then that
// many bytes of JSON. The reader takes any bytes from its source and never trusts them: a
// header that makes no sense or a message past the size cap is passed over, and reading goes
// on with what follows.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace pdrchk::lsp {

// Where the message stream comes from: standard input, or memory in the tests and the fuzzer.
class ByteSource {
  public:
    ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    virtual ~ByteSource() = default;

    // Fills the front of `buffer` with what comes next, waiting for at least one byte: how
    // many were read, 0 at the end of the stream (a failed read ends it too).
    virtual std::size_t read_some(std::span<char> buffer) = 0;
};

// A message larger than this is passed over unread: no description comes near it.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{16} * 1024 * 1024;
// A header without its empty line after this many bytes is not a header.
inline constexpr std::size_t kMaxHeaderBytes = std::size_t{8} * 1024;

enum class FrameKind {
    message,     // `body` holds the message's bytes
    oversized,   // a message past kMaxMessageBytes, passed over; `problem` says so
    bad_header,  // a header without a usable Content-Length, passed over
    end,         // the stream has ended
};

struct Frame {
    FrameKind kind = FrameKind::end;
    std::string body;
    std::string problem;
};

class FrameReader {
  public:
    explicit FrameReader(ByteSource& source) : source_(source) {}

    // The next message, or why the bytes that stood for one were passed over.
    Frame next();
    // Whether a whole message is already read in: the server looks at those before it
    // answers, so a cancellation that follows a request still reaches it.
    bool message_waiting();

  private:
    struct Header {
        std::size_t length = 0;   // of the header, its empty line included
        std::size_t content = 0;  // Content-Length
        bool content_known = false;
    };

    bool read_more();
    std::string_view unread() const;
    void consume(std::size_t count);
    // The header at the start of what is unread, once its empty line has been read; its
    // length stays 0 until then.
    Header parse_header() const;
    Frame skip_body(std::size_t count, std::string problem);

    ByteSource& source_;
    std::string buffer_;
    std::unique_ptr<char[]> block_;  // each read's bytes, before they join buffer_
    std::size_t start_ = 0;          // where the unread bytes begin in buffer_
    bool ended_ = false;
};

// Some clients (Neovim among them) send a buffer's bytes as they are, so a string may hold
// bytes that are not UTF-8, which a strict JSON reader refuses. Before reading, each such byte
// becomes a character of the last private-use block that stands for it (U+10FF80 to
// U+10FFFF); after, the strings are given their bytes back. A body that is UTF-8 stays as it
// is.
bool holds_stray_bytes(std::string_view body);
std::string with_stray_bytes_marked(std::string_view body);
std::string with_stray_bytes_restored(std::string_view text);

// `body` with its header, ready to be written.
std::string framed(std::string_view body);

}  // namespace pdrchk::lsp

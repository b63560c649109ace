// pdrlint --lsp against the way editor plugins without a server lint, side by side in one
// run: 10,000 didChange notifications of a 304-line description, one character each, through
// the server (each waited for until its diagnostics come), and `pdrlint --format=json` run on
// the buffer for every change (a sample of them, per change). Then the server's RSS after
// 1,000 and after 100,000 changes (these sent without waiting).
//
// Usage: lsp_bench PDRLINT EXAMPLE [CHANGES [PROCESS_RUNS]]; bench/lsp.sh runs it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/framing.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr int kLines = 304;
constexpr int kMemoryChanges = 100000;
constexpr int kFirstMemoryMark = 1000;
constexpr int kToggledLines = 200;
constexpr int kToggledColumn = 10;
constexpr std::string_view kExtraLine = "     Distributors may copy this program freely.";
constexpr std::string_view kUri = "file:///nonexistent/README.PDR";

struct Child {
    pid_t pid = -1;
    int in = -1;   // its standard input
    int out = -1;  // its standard output
};

Child spawn(const std::vector<std::string>& arguments) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    Child child;
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    child.in = to_child[1];
    child.out = from_child[0];
    return child;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put <= 0) {
            std::perror("write");
            std::exit(2);
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

class Pipe : public pdrchk::lsp::ByteSource {
  public:
    explicit Pipe(int fd) : fd_(fd) {}
    std::size_t read_some(std::span<char> buffer) override {
        const ssize_t got = read(fd_, buffer.data(), buffer.size());
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

  private:
    int fd_;
};

// The 304-line description of bench/compare.sh: the example with unmeasured lines below its
// empty ASP title; and the line of the first of them (from 0).
std::pair<std::string, int> description_of_304_lines(const std::string& example) {
    std::ifstream in(example, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::vector<std::string> lines;
    std::string all = bytes.str();
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = all.find("\r\n", at);
        lines.push_back(all.substr(at, end - at));
        at = end + 2;
    }
    const auto asp = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(":ASP DISTRIBUTION/") != std::string::npos;
    });
    const auto first = static_cast<int>(asp - lines.begin()) + 1;
    lines.insert(asp + 1, static_cast<std::size_t>(kLines) - lines.size(), std::string(kExtraLine));
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return {text, first};
}

std::string message(const Json& value) {
    return pdrchk::lsp::framed(value.dump());
}

// Change n puts 'X' into an extra line, or its letter back: the text toggles.
std::string change(int version, int first_extra, int n) {
    const int line = first_extra + (n / 2) % kToggledLines;
    const Json position = {{"line", line}, {"character", kToggledColumn}};
    const Json end = {{"line", line}, {"character", kToggledColumn + 1}};
    const std::string text =
        n % 2 == 0 ? "X" : std::string(1, kExtraLine[static_cast<std::size_t>(kToggledColumn)]);
    return message(
        {{"jsonrpc", "2.0"},
         {"method", "textDocument/didChange"},
         {"params",
          {{"textDocument", {{"uri", kUri}, {"version", version}}},
           {"contentChanges",
            Json::array({{{"range", {{"start", position}, {"end", end}}}, {"text", text}}})}}}});
}

// The answers to the pulls of diagnostics as they come, by id: read by the caller while it
// waits for each, or on a thread of their own while changes are sent without waiting, so
// that the server never waits for its output to be read.
class Answers {
  public:
    explicit Answers(int fd) : pipe_(fd), frames_(pipe_) {}
    ~Answers() { join(); }

    // Reads until the answer `id` has come, on this thread: when it did.
    Clock::time_point read_until(int id) {
        while (latest_ < id && read_one()) {
        }
        return when_;
    }

    void read_on_a_thread(int until) {
        reader_ = std::thread([this, until] { read_until(until); });
    }
    void join() {
        if (reader_.joinable()) {
            reader_.join();
        }
    }
    Clock::time_point last() const { return when_; }

  private:
    bool read_one() {
        const pdrchk::lsp::Frame frame = frames_.next();
        if (frame.kind == pdrchk::lsp::FrameKind::end) {
            return false;
        }
        const Json body = Json::parse(frame.body);
        if (body.contains("id") && body["id"].is_number_integer() && body.contains("result")) {
            latest_ = std::max(latest_, body["id"].get<int>());
            when_ = Clock::now();
        }
        return true;
    }

    Pipe pipe_;
    pdrchk::lsp::FrameReader frames_;
    int latest_ = 0;
    Clock::time_point when_;
    std::thread reader_;
};

std::string pull(int id) {
    return message({{"jsonrpc", "2.0"},
                    {"id", id},
                    {"method", "textDocument/diagnostic"},
                    {"params", {{"textDocument", {{"uri", kUri}}}}}});
}

long rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

double micros(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// One run of pdrlint --format=json on the buffer, as a plugin runs it for every change.
void lint_by_process(const std::string& pdrlint, const std::string& text) {
    const Child child =
        spawn({pdrlint, "--format=json", "--no-config", "--stdin-filename", "README.PDR", "-"});
    write_all(child.in, text);
    close(child.in);
    char sink[4096];
    while (read(child.out, sink, sizeof sink) > 0) {
    }
    close(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
}

std::string opening(const std::string& text) {
    // A client that pulls: each change's diagnostics are the answer to the pull after it.
    const Json capabilities = {{"textDocument", {{"diagnostic", Json::object()}}}};
    return message({{"jsonrpc", "2.0"},
                    {"id", 1},
                    {"method", "initialize"},
                    {"params", {{"capabilities", capabilities}}}}) +
           message({{"jsonrpc", "2.0"}, {"method", "initialized"}}) +
           message({{"jsonrpc", "2.0"},
                    {"method", "textDocument/didOpen"},
                    {"params",
                     {{"textDocument",
                       {{"uri", kUri}, {"languageId", "pdr"}, {"version", 1}, {"text", text}}}}}});
}

// A server of its own, sent changes as fast as it takes them: its RSS after 1,000 and after
// 100,000 of them.
std::pair<long, long> memory_after_changes(const std::string& pdrlint, const std::string& text,
                                           int first_extra) {
    const Child server = spawn({pdrlint, "--lsp", "--no-config"});
    Answers answers(server.out);
    write_all(server.in, opening(text));
    answers.read_until(1);
    int sent = 0;
    int id = 1;
    const auto send_until = [&](int total) {
        std::string batch;
        while (sent < total) {
            batch += change(sent + 2, first_extra, sent);
            ++sent;
            if (batch.size() > std::size_t{64} * 1024) {
                write_all(server.in, batch);  // a client that pulls is sent nothing unasked
                batch.clear();
            }
        }
        batch += pull(++id);
        write_all(server.in, batch);
        answers.read_until(id);
    };
    send_until(kFirstMemoryMark);
    const long first = rss_kib(server.pid);
    send_until(kMemoryChanges);
    const long last = rss_kib(server.pid);
    close(server.in);
    int status = 0;
    waitpid(server.pid, &status, 0);
    return {first, last};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: lsp_bench PDRLINT EXAMPLE [CHANGES [PROCESS_RUNS]]\n");
        return 2;
    }
    const std::string pdrlint = argv[1];
    const int changes = argc > 3 ? std::stoi(argv[3]) : 10000;
    const int process_runs = argc > 4 ? std::stoi(argv[4]) : 1000;
    const std::pair<std::string, int> description = description_of_304_lines(argv[2]);
    const std::string& text = description.first;
    const int first_extra = description.second;

    const Child server = spawn({pdrlint, "--lsp", "--no-config"});
    Answers answers(server.out);
    write_all(server.in, opening(text));
    answers.read_until(1);

    // Each change waited for: the time from a change to its diagnostics.
    std::vector<double> latencies;
    int version = 1;
    int id = 1;
    int n = 0;
    for (int round = 0; round < changes; ++round) {
        const std::string sent = change(++version, first_extra, n++) + pull(++id);
        const Clock::time_point at = Clock::now();
        write_all(server.in, sent);
        latencies.push_back(micros(answers.read_until(id) - at));
    }

    // The rate: the changes sent as fast as the server takes them, each pulled.
    std::string stream;
    for (int round = 0; round < changes; ++round) {
        stream += change(++version, first_extra, n++) + pull(++id);
    }
    const Clock::time_point started = Clock::now();
    answers.read_on_a_thread(id);
    write_all(server.in, stream);
    answers.join();
    const double server_per_change = micros(answers.last() - started) / changes;

    const Clock::time_point process_start = Clock::now();
    for (int run = 0; run < process_runs; ++run) {
        lint_by_process(pdrlint, text);
    }
    const double process_per_change = micros(Clock::now() - process_start) / process_runs;

    write_all(server.in, message({{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "shutdown"}}) +
                             message({{"jsonrpc", "2.0"}, {"method", "exit"}}));
    close(server.in);
    int status = 0;
    waitpid(server.pid, &status, 0);

    const std::pair<long, long> memory = memory_after_changes(pdrlint, text, first_extra);
    const long rss_first = memory.first;
    const long rss_last = memory.second;

    std::sort(latencies.begin(), latencies.end());
    const double median = latencies[latencies.size() / 2];
    const double p99 = latencies[latencies.size() * 99 / 100];
    const double ratio = process_per_change / server_per_change;
    const double growth = static_cast<double>(rss_last) / static_cast<double>(rss_first);
    std::printf("cores (nproc): %ld\n", sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("server: %d changes sent at once, each pulled: %.1f us per change\n", changes,
                server_per_change);
    std::printf("change to diagnostics, each waited for: median %.1f us, p99 %.1f us\n", median,
                p99);
    std::printf("pdrlint --format=json per change (%d runs): %.1f us\n", process_runs,
                process_per_change);
    std::printf("server rate / process rate: %.1f x (target at least 20)\n", ratio);
    std::printf("RSS after %d changes %ld KiB, after %d %ld KiB: %.3f x (target at most 1.1)\n",
                kFirstMemoryMark, rss_first, kMemoryChanges, rss_last, growth);
    const int exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::printf("server exit status %d\n", exit_code);
    return ratio >= 20 && growth <= 1.1 && exit_code == 0 ? 0 : 1;
}

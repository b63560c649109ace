// Helpers on POSIX systems: started with posix_spawn on a socket pair, files handed over with
// SCM_RIGHTS, waited for with poll, and ended with a bounded wait before SIGKILL.
#include "platform/posix_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/helper_side.h"

namespace pdrchk {
namespace {

// Both ends of one conversation over a stream socket: the parent's view of a helper, and the
// functions the helper calls on its own side. start_posix_helper returns a PosixHelper that owns
// the parent's end and the process id; send and receive move bytes until end closes the socket and
// reaps the process. In the helper, receive_from_parent reads from kHelperSocket, wraps an
// arriving descriptor in a HandedFile, and send_to_parent answers. The stream keeps no message
// boundaries, so senders loop over partial writes and receive_from_parent must be told how many
// bytes to expect.
constexpr std::chrono::milliseconds kGoingWait{2000};  // for a helper told to go
constexpr std::chrono::milliseconds kWaitStep{1};
// Descriptors 0 up to kHelperSocket have fixed roles in the helper; anything from here on may be
// moved to or closed.
constexpr int kFirstFreeDescriptor = kHelperSocket + 1;

IoStatus errno_failure(int error) {
    return IoStatus::failure(std::strerror(error));
}

std::string signal_name(int signal) {
    // The abbreviation comes without its prefix, so SIGKILL arrives as "KILL"; an unknown number
    // gives null and is printed as a number.
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                   : "signal " + std::to_string(signal);
}

HelperEnding ending_of(int status) {
    HelperEnding ending;
    if (WIFEXITED(status)) {
        ending.exited = true;
        ending.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        ending.signal = signal_name(WTERMSIG(status));
    }
    return ending;
}

void sleep_for(std::chrono::milliseconds time) {
    // The seconds field stays 0, so time has to be under one second: 1 ms becomes 1,000,000 ns. A
    // signal may cut the pause short, which merely brings the caller's next check forward.
    const timespec pause{
        0, static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count())};
    ::nanosleep(&pause, nullptr);
}

class PosixHelper final : public Helper {
  public:
    PosixHelper(int socket, pid_t pid) : socket_(socket), pid_(pid) {}
    ~PosixHelper() override {
        // end leaves pid_ at 0, so only a helper that was never ended is killed here, and reaped
        // so that no zombie remains.
        if (pid_ > 0) {
            end(true);
        }
    }

    // Returns once all bytes are handed to the socket, not once the helper has read them. The
    // descriptor rides on the data, so a file goes over only with at least one byte.
    IoStatus send(std::span<const char> bytes, HeldFile* file) override {
        const int handed = file != nullptr ? file->descriptor() : -1;
        if (file != nullptr && handed < 0) {
            return IoStatus::failure("the file has no descriptor to hand over");
        }
        std::size_t done = 0;
        bool with_file = handed >= 0;
        while (done < bytes.size()) {
            const ssize_t sent = send_part(bytes.subspan(done), with_file ? handed : -1);
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent < 0) {
                return errno_failure(errno);
            }
            // Cleared only after a part has gone out: an interrupted call sent nothing and must
            // offer the descriptor again, while later parts would hand over duplicates.
            with_file = false;
            done += static_cast<std::size_t>(sent);
        }
        return IoStatus::success();
    }

    // Makes one read at most and may return fewer bytes than the buffer holds. An interrupting
    // signal counts as a timeout, leaving it to the caller to wait again. The buffer must not be
    // empty, since a read of 0 bytes means closed.
    Received receive(std::span<char> buffer, std::chrono::milliseconds wait) override {
        pollfd watched{socket_, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(wait.count()));
        if (ready == 0) {
            return {Received::State::timed_out, 0};
        }
        if (ready < 0) {
            return {errno == EINTR ? Received::State::timed_out : Received::State::failed, 0};
        }
        const ssize_t got = ::recv(socket_, buffer.data(), buffer.size(), 0);
        // A peer that goes away with unread data in its socket shows up as ECONNRESET instead of
        // an end of stream; both mean closed.
        if (got == 0 || (got < 0 && errno == ECONNRESET)) {
            return {Received::State::closed, 0};
        }
        if (got < 0) {
            return {errno == EINTR ? Received::State::timed_out : Received::State::failed, 0};
        }
        return {Received::State::data, static_cast<std::size_t>(got)};
    }

    // Closing the socket comes first, since the end of stream is what tells a waiting helper to
    // go. Clearing pid_ makes a second call return an empty ending and keeps a reaped id, which
    // the system may reuse, from being signalled.
    HelperEnding end(bool kill) override {
        if (socket_ >= 0) {
            ::close(std::exchange(socket_, -1));
        }
        const pid_t pid = std::exchange(pid_, 0);
        if (pid <= 0) {
            return {};
        }
        int status = 0;
        // Counts steps, not clock time: 2000 rounds of 1 ms, so the real wait is only roughly two
        // seconds. With kill set the loop is skipped.
        for (auto waited = std::chrono::milliseconds{0}; !kill && waited < kGoingWait;
             waited += kWaitStep) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                return ending_of(status);
            }
            if (done < 0 && errno != EINTR) {
                return {};
            }
            sleep_for(kWaitStep);
        }
        ::kill(pid, SIGKILL);
        // A helper that exited just before the signal stays a zombie until this wait, so its own
        // exit status is still reported.
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                return {};
            }
        }
        return ending_of(status);
    }

  private:
    ssize_t send_part(std::span<const char> bytes, int handed) const {
        iovec part{const_cast<char*>(bytes.data()), bytes.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        // Aligned because a cmsghdr is written into it. CMSG_SPACE counts the trailing padding
        // that the buffer needs, CMSG_LEN below only the header and the data.
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
        if (handed >= 0) {
            message.msg_control = control.data();
            message.msg_controllen = control.size();
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &handed, sizeof(int));
        }
        // Without MSG_NOSIGNAL, writing to a helper that is gone would raise SIGPIPE in the parent
        // instead of returning an error.
        return ::sendmsg(socket_, &message, MSG_NOSIGNAL);
    }

    int socket_;
    pid_t pid_;
};

// posix_spawn's file actions and attributes, freed however the start ends.
struct SpawnSetup {
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// The helper's end of the pair, never at descriptor 3 already: dup2 onto itself would leave it
// to be closed at the exec.
int away_from_helper_socket(int descriptor) {
    if (descriptor != kHelperSocket) {
        return descriptor;
    }
    // Takes the lowest free number above the helper's socket. On failure it is -1 with the old
    // descriptor closed all the same, so the caller has nothing left to free.
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
    ::close(descriptor);
    return moved;
}

}  // namespace

std::unique_ptr<Helper> start_posix_helper(const std::string& program,
                                           const std::vector<std::string>& arguments) {
    std::array<int, 2> ends{};
    // Close-on-exec keeps both original ends out of the helper. Only the copy that dup2 makes at
    // kHelperSocket survives, so the helper sees an end of stream once the parent closes its end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        return nullptr;
    }
    const int helper_end = away_from_helper_socket(ends[1]);
    SpawnSetup setup;
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        ::posix_spawn_file_actions_addopen(&setup.actions, standard, "/dev/null",
                                           standard == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    ::posix_spawn_file_actions_adddup2(&setup.actions, helper_end, kHelperSocket);
    // Blocked and ignored signals pass through an exec, so the helper is given an empty mask and
    // the default SIGPIPE whatever the parent had set.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&setup.attributes, &none);
    ::posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Holds pointers into program and arguments, which outlive the spawn call; the list has to end
    // in a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // Just the terminating null: the helper inherits none of the parent's environment variables.
    std::array<char*, 1> environment{nullptr};
    pid_t pid = 0;
    // posix_spawn returns its error number and does not set errno. EMFILE stands for a failed move
    // of the descriptor, and only its being non-zero matters here.
    const int failed = helper_end < 0
                           ? EMFILE
                           : ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                           argv.data(), environment.data());
    // Closed whether or not the start worked. If the parent kept this copy, receive would never
    // see the stream close when the helper ends.
    if (helper_end >= 0) {
        ::close(helper_end);
    }
    if (failed != 0) {
        ::close(ends[0]);
        return nullptr;
    }
    return std::make_unique<PosixHelper>(ends[0], pid);
}

// The helper's own side.

namespace {

// A descriptor handed over by the parent, read by position or on from where it was.
class HandedFile final : public HeldFile {
  public:
    explicit HandedFile(int descriptor) : fd_(descriptor) {}
    ~HandedFile() override { ::close(fd_); }

    int descriptor() const override { return fd_; }
    bool lock(LockKind, std::chrono::milliseconds) override { return true; }
    std::optional<FileFacts> facts() override { return std::nullopt; }
    // Moves the file offset, which a descriptor passed by SCM_RIGHTS shares with the sender's. 0
    // means the end of the file, nullopt an error.
    std::optional<std::size_t> read(std::span<char> buffer) override {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                return std::nullopt;
            }
        }
    }
    std::optional<std::uint64_t> size() override {
        struct stat facts {};
        // Only a regular file has a meaningful st_size; a pipe or a device gives nullopt.
        if (::fstat(fd_, &facts) != 0 || !S_ISREG(facts.st_mode)) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(facts.st_size);
    }
    // Fills the whole buffer or fails, and leaves the file offset alone. For 20 bytes at offset 90
    // of a 100-byte file, the first pread gives 10, the next 0, and the result is a failure.
    IoStatus read_at(std::uint64_t offset, std::span<char> buffer) override {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t got = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return errno_failure(errno);
            }
            if (got == 0) {
                return IoStatus::failure("the file ends too soon");
            }
            done += static_cast<std::size_t>(got);
        }
        return IoStatus::success();
    }
    IoStatus write_at(std::uint64_t, std::span<const char>) override { return refused(); }
    IoStatus truncate(std::uint64_t) override { return refused(); }
    IoStatus sync() override { return IoStatus::success(); }

  private:
    static IoStatus refused() { return IoStatus::failure("Bad file descriptor"); }
    int fd_;
};

}  // namespace

// Keeps the standard three and the socket. A file from receive_from_parent would be closed too, so
// this belongs before the first request.
void close_other_descriptors() {
    ::close_range(kFirstFreeDescriptor, ~0U, 0);
}

// Returns exactly count bytes or nothing: a parent that closes halfway gives nullopt, and a file
// already received is closed with the discarded message.
std::optional<ParentMessage> receive_from_parent(std::size_t count) {
    ParentMessage message;
    message.bytes.resize(count);
    std::size_t done = 0;
    while (done < count) {
        iovec part{message.bytes.data() + done, count - done};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        // Set up afresh each round, because recvmsg overwrites the control length with what it
        // received.
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
        header.msg_control = control.data();
        header.msg_controllen = control.size();
        const ssize_t got = ::recvmsg(kHelperSocket, &header, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                int handed = -1;
                std::memcpy(&handed, CMSG_DATA(c), sizeof(int));
                if (message.file) {
                    ::close(handed);  // one file a request
                } else {
                    message.file = std::make_unique<HandedFile>(handed);
                }
            }
        }
        done += static_cast<std::size_t>(got);
    }
    return message;
}

bool send_to_parent(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent =
            ::send(kHelperSocket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Counts user and system time of the process and then raises SIGPROF, which ends it by default.
// The interval stays zero, so it fires once; 0 seconds disarms the timer.
void limit_processor_time(std::uint64_t seconds) {
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(seconds);
    ::setitimer(ITIMER_PROF, &timer, nullptr);
}

// Tries a real open, so whatever would refuse one counts, including the sandbox filter, which
// answers EACCES once it is loaded.
bool can_open(const std::string& path) {
    const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0) {
        return false;
    }
    ::close(opened);
    return true;
}

}  // namespace pdrchk

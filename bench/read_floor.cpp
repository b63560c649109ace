// The floor of a check of a vendor's intake: what it costs only to find the submissions and read
// them, with no checking at all. Walks each PATH as pdrlint -r does: a folder that holds a
// README.PDR (in any case) is a submission and its description is read once, whole; any other
// regular file is opened through libarchive and every entry's data is read and decompressed.
// Workers take the submissions as the walk finds them.
//
//   read_floor [-j N] PATH...
//
// Prints what it read, so that the work cannot be left out.
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Serves both as the size of each worker's buffer and as the block libarchive reads from the
// descriptor, so descriptions and archives are fetched in the same 65536-byte steps.
constexpr std::size_t kBlockBytes = 64 * 1024;

struct Job {
    std::string path;
    bool description;  // a README.PDR to read, else a file to open as an archive
};

// The walk hands jobs to the workers; closed once the walk is over.
class Queue {
  public:
    // The queue has no bound, so the walk does not wait for slow workers. The lock is dropped
    // before the notify, so the woken worker does not run straight into it.
    void push(Job job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }
    // The flag is set under the lock: otherwise a worker that had just found the queue open and
    // empty could miss the notify and sleep on. All are woken because each has to see the end for
    // itself.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }
    std::optional<Job> pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
        // Tests for emptiness, not for closed_, so jobs still queued at the close are handed out
        // first. With three jobs left at close(), three calls return them and the fourth returns
        // nullopt, which ends a worker's loop.
        if (jobs_.empty()) {
            return std::nullopt;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
    bool closed_ = false;
};

// Shared by the workers without a lock. Each counter is atomic by itself, but together they agree
// only once the workers are joined.
struct Totals {
    std::atomic<std::uint64_t> descriptions{0};
    std::atomic<std::uint64_t> archives{0};
    std::atomic<std::uint64_t> entries{0};
    std::atomic<std::uint64_t> bytes{0};
    // Files that could not be opened, and archives whose headers stopped short of the end.
    std::atomic<std::uint64_t> faults{0};
};

bool is_description_name(const char* name) {
    return strcasecmp(name, "README.PDR") == 0;
}

// Lists the whole folder before queueing anything, since a description that readdir gives last
// still decides what happens to the names before it.
void walk(const std::string& dir, Queue& queue) {
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr) {
        return;
    }
    std::vector<std::string> names;
    std::string description;
    while (const dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        if (is_description_name(entry->d_name)) {
            description = entry->d_name;
        }
        names.emplace_back(entry->d_name);
    }
    // Closed before the recursion, so a deep tree holds one directory stream open, not one for
    // each level.
    closedir(folder);
    if (!description.empty()) {
        queue.push({dir + "/" + description, true});
        return;
    }
    // readdir promises no order; sorting queues an unchanged tree in the same order on each run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        struct stat facts {};
        // lstat does not follow symbolic links, so they are neither directory nor regular file
        // here and are skipped; a link to a parent folder cannot make the walk endless.
        if (lstat(path.c_str(), &facts) != 0) {
            continue;
        }
        if (S_ISDIR(facts.st_mode)) {
            walk(path, queue);
        } else if (S_ISREG(facts.st_mode)) {
            queue.push({path, false});
        }
    }
}

void read_description(const std::string& path, Totals& totals,
                      std::array<char, kBlockBytes>& block) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ++totals.faults;
        return;
    }
    std::uint64_t read_bytes = 0;
    // Only the count is kept, so each block overwrites the last. A file of 150000 bytes may come
    // as 65536, 65536 and 18928.
    for (ssize_t got; (got = read(fd, block.data(), block.size())) > 0;) {
        read_bytes += static_cast<std::uint64_t>(got);
    }
    close(fd);
    ++totals.descriptions;
    totals.bytes += read_bytes;
}

// The formats and filters pdrlint reads.
archive* new_reader() {
    // A reader serves one archive, so each file gets its own, and the caller must free it.
    // libarchive picks the format from the data, not from the file's name.
    archive* reader = archive_read_new();
    archive_read_support_format_zip(reader);
    archive_read_support_format_7zip(reader);
    archive_read_support_format_rar(reader);
    archive_read_support_format_rar5(reader);
    archive_read_support_format_lha(reader);
    archive_read_support_format_cab(reader);
    archive_read_support_format_tar(reader);
    archive_read_support_format_cpio(reader);
    archive_read_support_format_iso9660(reader);
    archive_read_support_filter_gzip(reader);
    archive_read_support_filter_bzip2(reader);
    archive_read_support_filter_xz(reader);
    archive_read_support_filter_lzma(reader);
    archive_read_support_filter_zstd(reader);
    archive_read_support_filter_lz4(reader);
    archive_read_support_filter_compress(reader);
    return reader;
}

void read_archive(const std::string& path, Totals& totals, std::array<char, kBlockBytes>& block) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ++totals.faults;
        return;
    }
    archive* reader = new_reader();
    if (archive_read_open_fd(reader, fd, kBlockBytes) != ARCHIVE_OK) {
        archive_read_free(reader);
        close(fd);
        return;  // not an archive
    }
    // Counted locally and added once per archive, so workers do not contend for the shared atomics
    // at each block.
    std::uint64_t entries = 0;
    std::uint64_t read_bytes = 0;
    archive_entry* entry = nullptr;
    int status;
    // ARCHIVE_WARN still delivers a usable entry, so the loop goes on; any other status but
    // ARCHIVE_OK ends it.
    while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK ||
           status == ARCHIVE_WARN) {
        ++entries;
        for (la_ssize_t got; (got = archive_read_data(reader, block.data(), block.size())) > 0;) {
            read_bytes += static_cast<std::uint64_t>(got);
        }
    }
    // An archive that breaks off is a fault and still counts as an archive, with the entries and
    // bytes read up to there.
    if (status != ARCHIVE_EOF) {
        ++totals.faults;
    }
    // The reader is freed first because it works on fd, which archive_read_open_fd leaves to its
    // caller to close.
    archive_read_free(reader);
    close(fd);
    ++totals.archives;
    totals.entries += entries;
    totals.bytes += read_bytes;
}

}  // namespace

int main(int argc, char** argv) {
    // hardware_concurrency() may return 0 when the number is unknown; at least one worker is
    // needed to empty the queue.
    unsigned jobs = std::max(1U, std::thread::hardware_concurrency());
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-j") == 0 && i + 1 < argc) {
            jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else {
            paths.emplace_back(argv[i]);
        }
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: read_floor [-j N] PATH...\n");
        return 2;
    }

    Queue queue;
    Totals totals;
    // Declared after the queue and the totals, which the threads hold by reference, so the threads
    // are joined before either is destroyed.
    std::vector<std::jthread> workers;
    for (unsigned i = 0; i < jobs; ++i) {
        workers.emplace_back([&] {
            std::array<char, kBlockBytes> block;
            while (const std::optional<Job> job = queue.pop()) {
                if (job->description) {
                    read_description(job->path, totals, block);
                } else {
                    read_archive(job->path, totals, block);
                }
            }
        });
    }
    for (const std::string& path : paths) {
        walk(path, queue);
    }
    // Must come before the join: a worker waiting in pop() returns only for a job or a closed
    // queue.
    queue.close();
    // Destroying a jthread joins it, so the totals are final when they are printed.
    workers.clear();

    std::printf(
        "%llu descriptions in folders, %llu archives (%llu entries), %llu bytes read, "
        "%llu faults; %u workers\n",
        static_cast<unsigned long long>(totals.descriptions.load()),
        static_cast<unsigned long long>(totals.archives.load()),
        static_cast<unsigned long long>(totals.entries.load()),
        static_cast<unsigned long long>(totals.bytes.load()),
        static_cast<unsigned long long>(totals.faults.load()), jobs);
    return 0;
}

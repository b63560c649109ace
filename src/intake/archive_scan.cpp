#include "intake/archive_scan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "checks/field_table.h"
#include "layout/text.h"
#include "verdict/locate.h"

#if PDRCHK_ARCHIVES
#include <archive.h>
#include <archive_entry.h>

#include <clocale>
#include <cstdio>
#include <memory>
#if !defined(_WIN32)
#include <locale.h>
#endif
#endif

namespace pdrchk::lint {
namespace {

// The signatures of the formats a vendor receives, for a build that cannot read them.
struct Signature {
    std::size_t offset;
    std::string_view bytes;
};

constexpr std::array kSignatures{
    Signature{0, "PK\x03\x04"},
    Signature{0, "PK\x05\x06"},
    Signature{0, "7z\xBC\xAF\x27\x1C"},
    Signature{0, "Rar!\x1A\x07"},
    Signature{0, "MSCF"},
    Signature{0, "\x1F\x8B"},
    Signature{0, "BZh"},
    Signature{0,
              "\xFD"
              "7zXZ"},
    Signature{0, "\x28\xB5\x2F\xFD"},
    Signature{2, "-lh"},
    Signature{257, "ustar"},
};

}  // namespace

bool looks_like_archive(std::string_view first_bytes) {
    return std::any_of(kSignatures.begin(), kSignatures.end(), [&](const Signature& s) {
        return first_bytes.size() >= s.offset + s.bytes.size() &&
               first_bytes.substr(s.offset, s.bytes.size()) == s.bytes;
    });
}

#if !PDRCHK_ARCHIVES

bool archives_supported() {
    return false;
}

NameLocale::~NameLocale() = default;

void* NameLocale::handle() const {
    return nullptr;
}

ArchiveScan scan_archive(HeldFile& /*file*/, const std::string& /*shown*/, std::uint64_t /*most*/,
                         const NameLocale* /*names*/) {
    return {};
}

#else

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr char kInnerSeparator = '!';

struct ArchiveFreer {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using Reader = std::unique_ptr<archive, ArchiveFreer>;

// Only formats and filters built into the library: none that starts another program.
// A file that starts as a zip is read with the zip format alone: making a reader for every
// format zeroes the state of each (about 100 KB an archive), and most submissions are zips.
constexpr std::string_view kZipStart = "PK";

bool starts_as_zip(HeldFile& file) {
    std::array<char, kZipStart.size()> first{};
    return file.read_at(0, first).ok() && std::string_view(first.data(), first.size()) == kZipStart;
}

Reader new_zip_reader() {
    Reader reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    return reader;
}

Reader new_reader() {
    Reader reader(archive_read_new());
    for (const auto support :
         {archive_read_support_format_zip, archive_read_support_format_7zip,
          archive_read_support_format_rar, archive_read_support_format_rar5,
          archive_read_support_format_lha, archive_read_support_format_cab,
          archive_read_support_format_tar, archive_read_support_format_cpio,
          archive_read_support_format_iso9660, archive_read_support_filter_gzip,
          archive_read_support_filter_bzip2, archive_read_support_filter_xz,
          archive_read_support_filter_lzma, archive_read_support_filter_zstd,
          archive_read_support_filter_lz4, archive_read_support_filter_compress}) {
        support(reader.get());
    }
    return reader;
}

// Hands libarchive the bytes of a held file, from its start.
// The blocks of these sources are filled before they are read, so they are left unset: zeroing
// 64 KiB for each archive showed in the profile of a large intake.
struct FileSource {
    explicit FileSource(HeldFile& held) : file(held), size(held.size()) {}

    HeldFile& file;
    std::optional<std::uint64_t> size;  // asked once: libarchive seeks often
    std::array<char, kBlockBytes> block;
    std::uint64_t offset = 0;
    // Read with read_at, so the file can be read through again and sought in: a zip is then
    // read through its central directory, and the rest of an entry is passed over without
    // being decompressed.
    bool positioned = false;

    static la_int64_t seek(archive* /*reader*/, void* data, la_int64_t offset, int whence) {
        auto& source = *static_cast<FileSource*>(data);
        const auto size = static_cast<la_int64_t>(source.size.value_or(0));
        const la_int64_t base = whence == SEEK_CUR   ? static_cast<la_int64_t>(source.offset)
                                : whence == SEEK_END ? size
                                                     : 0;
        if (offset < -base || offset > size - base) {
            return ARCHIVE_FATAL;
        }
        source.offset = static_cast<std::uint64_t>(base + offset);
        return base + offset;
    }

    static la_ssize_t read(archive* reader, void* data, const void** bytes) {
        auto& source = *static_cast<FileSource*>(data);
        *bytes = source.block.data();
        if (!source.positioned) {
            const std::optional<std::size_t> got = source.file.read(source.block);
            if (!got) {
                archive_set_error(reader, EIO, "the file cannot be read");
                return -1;
            }
            return static_cast<la_ssize_t>(*got);
        }
        const std::uint64_t size = source.size.value_or(0);
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(kBlockBytes, size - std::min(size, source.offset)));
        if (!source.file.read_at(source.offset, std::span(source.block).first(count)).ok()) {
            archive_set_error(reader, EIO, "the file cannot be read");
            return -1;
        }
        source.offset += count;
        return static_cast<la_ssize_t>(count);
    }
};

// Opens `reader` on `source`, with seeking when the source is read by position.
int open_on(archive* reader, FileSource& source) {
    archive_read_set_callback_data(reader, &source);
    archive_read_set_read_callback(reader, FileSource::read);
    if (source.positioned) {
        archive_read_set_seek_callback(reader, FileSource::seek);
    }
    return archive_read_open1(reader);
}

// What one archive may still decompress, shared by its walk and an inner archive's source.
struct Budget {
    std::uint64_t left;
    bool spent = false;  // more than all of it was asked for

    // Takes `bytes` from what is left; false once it is spent.
    bool spend(std::uint64_t bytes) {
        spent = spent || bytes > left;
        left = spent ? 0 : left - bytes;
        return !spent;
    }
};

std::string spent_reason(std::uint64_t most) {
    return "expands past " + std::to_string(most / (1024 * 1024)) +
           " MiB; the rest of the archive is unchecked";
}

// Hands an inner archive the bytes of the outer archive's current entry, within the outer
// archive's budget.
struct EntrySource {
    EntrySource(archive* outer_reader, Budget& shared_budget)
        : outer(outer_reader), budget(shared_budget) {}

    archive* outer;
    Budget& budget;
    std::array<char, kBlockBytes> block;

    static la_ssize_t read(archive* reader, void* data, const void** bytes) {
        auto& source = *static_cast<EntrySource*>(data);
        *bytes = source.block.data();
        const la_ssize_t got = archive_read_data(source.outer, source.block.data(), kBlockBytes);
        if (got < 0) {
            archive_set_error(reader, EIO, "%s", archive_error_string(source.outer));
        } else if (!source.budget.spend(static_cast<std::uint64_t>(got))) {
            archive_set_error(reader, EIO, "the outer archive's budget is spent");
            return -1;
        }
        return got;
    }
};

// The current entry as a file for the description reader, cut at kMaxEntryBytes.
class EntryFile final : public HeldFile {
  public:
    explicit EntryFile(archive* reader) : reader_(reader) {}
    bool lock(LockKind, std::chrono::milliseconds) override { return true; }
    std::optional<FileFacts> facts() override { return std::nullopt; }
    std::optional<std::size_t> read(std::span<char> buffer) override {
        if (read_ >= kMaxEntryBytes) {
            char probe = 0;
            capped_ = capped_ || archive_read_data(reader_, &probe, 1) > 0;
            return 0;
        }
        const auto wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(buffer.size(), kMaxEntryBytes - read_));
        const la_ssize_t got = archive_read_data(reader_, buffer.data(), wanted);
        if (got < 0) {
            fault_ = archive_error_string(reader_) != nullptr ? archive_error_string(reader_)
                                                              : "damaged entry";
            return std::nullopt;
        }
        read_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
    }
    std::optional<std::uint64_t> size() override { return std::nullopt; }
    IoStatus read_at(std::uint64_t, std::span<char>) override { return unsupported(); }
    IoStatus write_at(std::uint64_t, std::span<const char>) override { return unsupported(); }
    IoStatus truncate(std::uint64_t) override { return unsupported(); }
    IoStatus sync() override { return IoStatus::success(); }

    bool capped() const { return capped_; }
    const std::string& fault() const { return fault_; }
    std::uint64_t bytes_read() const { return read_; }

  private:
    static IoStatus unsupported() { return IoStatus::failure("Bad file descriptor"); }

    archive* reader_;
    std::uint64_t read_ = 0;
    bool capped_ = false;
    std::string fault_;
};

std::string error_of(archive* reader) {
    const char* text = archive_error_string(reader);
    return text != nullptr ? text : "damaged archive";
}

std::string folder_part(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

// The entry's path, or empty when the archive has none for it.
std::string name_of(archive_entry* entry) {
    const char* raw = archive_entry_pathname(entry);
    return raw != nullptr ? raw : "";
}

// libarchive gives names in the locale of the calling thread. The program runs in the C
// locale, where a name that the archive marks as UTF-8 (as a zip's flag or a pax header do)
// has no form unless it is ASCII, and libarchive then gives no name at all. A scan reads in
// a UTF-8 locale on its own thread only, so those names come as their UTF-8 bytes; names of
// unknown code page still come as their bytes.
class Utf8Names {
  public:
    explicit Utf8Names(const NameLocale& names) {
#if !defined(_WIN32)
        if (names.handle() != nullptr) {
            previous_ = ::uselocale(static_cast<locale_t>(names.handle()));
        }
#endif
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;
    ~Utf8Names() {
#if !defined(_WIN32)
        if (previous_ != nullptr) {
            ::uselocale(previous_);
        }
#endif
    }

  private:
#if !defined(_WIN32)
    locale_t previous_ = nullptr;
#endif
};

bool is_description_entry(std::string_view name) {
    return is_description_name(name.substr(folder_part(name).size()));
}

// Whether passing over an entry means decompressing it: the archive is inside a compressed
// stream, or its format packs the entries together.
bool passing_decompresses(archive* reader) {
    if (archive_filter_count(reader) > 1) {
        return true;
    }
    const int base = archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK;
    return base == ARCHIVE_FORMAT_7ZIP || base == ARCHIVE_FORMAT_RAR ||
           base == ARCHIVE_FORMAT_RAR_V5 || base == ARCHIVE_FORMAT_CAB;
}

// One pass over an open archive. Where passing over an entry decompresses it, the walk reads
// the entry through itself and counts it, so a small archive that expands without end is
// stopped after `most` bytes and not read for hours.
class ArchiveWalk {
  public:
    ArchiveWalk(archive* reader, std::string prefix, std::uint64_t most)
        : reader_(reader), prefix_(std::move(prefix)), most_(most), budget_{most} {}

    // Reads every entry: the descriptions and the names of the files.
    ArchiveScan read_descriptions() {
        ArchiveScan scan;
        std::vector<std::string> files;
        // The entry names of the descriptions: a name may hold the separator of the shown path.
        std::vector<std::string> found_names;
        archive_entry* entry = nullptr;
        for (bool first = true;; first = false) {
            const Step step = next_entry(&entry, first, scan);
            if (step == Step::damaged) {
                scan.is_archive = scan.is_archive || archive_format(reader_) != 0;
                scan.fault = scan.is_archive ? error_of(reader_) : std::string();
            }
            if (step != Step::entry) {
                break;
            }
            scan.is_archive = true;
            const std::string name = name_of(entry);
            if (archive_entry_filetype(entry) != AE_IFREG) {
                continue;
            }
            files.push_back(name);
            if (is_description_entry(name) &&
                scan.descriptions.size() == kMaxArchivedDescriptions) {
                ++scan.unread_descriptions;
            } else if (is_description_entry(name)) {
                scan.descriptions.push_back(read_entry(entry, name));
                found_names.push_back(name);
            }
        }
        give_neighbours(scan.descriptions, found_names, files);
        return scan;
    }

    // Opens each file entry as an archive in its own right and takes the descriptions of the
    // first that has any.
    ArchiveScan read_inner_descriptions() {
        ArchiveScan scan;
        archive_entry* entry = nullptr;
        for (bool first = true;; first = false) {
            const Step step = next_entry(&entry, first, scan);
            if (step == Step::damaged) {
                scan.fault = error_of(reader_);
            }
            if (step != Step::entry) {
                break;
            }
            if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_is_encrypted(entry)) {
                continue;
            }
            EntrySource source{reader_, budget_};
            Reader inner = new_reader();
            if (archive_read_open(inner.get(), &source, nullptr, EntrySource::read, nullptr) !=
                ARCHIVE_OK) {
                continue;
            }
            ArchiveScan found =
                ArchiveWalk(inner.get(), prefix_ + name_of(entry) + kInnerSeparator, most_)
                    .read_descriptions();
            if (!found.descriptions.empty()) {
                return found;
            }
        }
        return scan;
    }

  private:
    enum class Step { entry, end, damaged };

    // Moves to the next entry's header, passing over the rest of the one before (`first`: there
    // is none). Once the budget is spent that is the end, and `scan.fault` says so.
    Step next_entry(archive_entry** entry, bool first, ArchiveScan& scan) {
        if (!first && !pass_over()) {
            scan.fault = spent_reason(most_);
            return Step::end;
        }
        const int status = archive_read_next_header(reader_, entry);
        if (status == ARCHIVE_EOF) {
            return Step::end;
        }
        return status < ARCHIVE_WARN ? Step::damaged : Step::entry;
    }

    ArchivedDescription read_entry(archive_entry* entry, const std::string& name) {
        ArchivedDescription found;
        found.shown = prefix_ + name;
        found.own_name = name.substr(folder_part(name).size());
        if (archive_entry_is_encrypted(entry)) {
            found.fault = "the entry is encrypted";
            return found;
        }
        EntryFile file(reader_);
        found.text = load_lines_leniently(file, max_file_lines());
        found.capped = file.capped();
        budget_.spend(file.bytes_read());
        if (found.text.unreadable) {
            found.fault = file.fault().empty() ? "the entry cannot be read" : file.fault();
        }
        return found;
    }

    // Gives each description the names of the files in its folder, sorted. The files are
    // sorted by folder once and each folder is then found by a search, so an archive of many
    // descriptions takes no time that grows with their number times the files'.
    static void give_neighbours(std::vector<ArchivedDescription>& descriptions,
                                const std::vector<std::string>& names,
                                const std::vector<std::string>& files) {
        using Placed = std::pair<std::string_view, std::string_view>;  // folder, name in it
        std::vector<Placed> placed;
        placed.reserve(files.size());
        for (const std::string& file : files) {
            const std::size_t cut = folder_part(file).size();
            if (cut < file.size()) {
                placed.emplace_back(std::string_view(file).substr(0, cut),
                                    std::string_view(file).substr(cut));
            }
        }
        std::sort(placed.begin(), placed.end());
        struct ByFolder {
            bool operator()(const Placed& file, std::string_view folder) const {
                return file.first < folder;
            }
            bool operator()(std::string_view folder, const Placed& file) const {
                return folder < file.first;
            }
        };
        for (std::size_t n = 0; n < descriptions.size(); ++n) {
            const std::string folder = folder_part(names[n]);
            const auto [first, last] = std::equal_range(placed.begin(), placed.end(),
                                                        std::string_view(folder), ByFolder{});
            for (auto file = first; file != last; ++file) {
                descriptions[n].neighbours.emplace_back(file->second);
            }
        }
    }

    // Reads the rest of the current entry where passing over it would decompress it anyway;
    // false once the budget is spent. A fault is left for the next header to tell.
    bool pass_over() {
        if (budget_.spent || !passing_decompresses(reader_)) {
            return !budget_.spent;
        }
        for (;;) {
            const la_ssize_t got = archive_read_data(reader_, scratch_.data(), scratch_.size());
            if (got <= 0) {
                return true;
            }
            if (!budget_.spend(static_cast<std::uint64_t>(got))) {
                return false;
            }
        }
    }

    archive* reader_;
    std::string prefix_;
    std::uint64_t most_;
    Budget budget_;
    std::array<char, kBlockBytes> scratch_;  // filled before it is read
};

// An archive that libarchive cannot even open is damaged when it starts like one.
ArchiveScan unopened(HeldFile& file, archive* reader) {
    ArchiveScan scan;
    std::string first(kArchiveSniffBytes, '\0');
    const std::uint64_t size = file.size().value_or(0);
    first.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, first.size())));
    if (file.read_at(0, first).ok() && looks_like_archive(first)) {
        scan.is_archive = true;
        scan.fault = error_of(reader);
    }
    return scan;
}

}  // namespace

bool archives_supported() {
    return true;
}

void* NameLocale::handle() const {
#if !defined(_WIN32)
    std::call_once(made_, [this] { handle_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr); });
#endif
    return handle_;
}

NameLocale::~NameLocale() {
#if !defined(_WIN32)
    if (handle_ != nullptr) {
        ::freelocale(static_cast<locale_t>(handle_));
    }
#endif
}

ArchiveScan scan_archive(HeldFile& file, const std::string& shown, std::uint64_t most,
                         const NameLocale* names) {
    const NameLocale own;
    const std::string prefix = shown + kInnerSeparator;
    FileSource source{file};
    source.positioned = source.size.has_value();
    const bool zip = starts_as_zip(file);
    Reader reader = zip ? new_zip_reader() : new_reader();
    if (open_on(reader.get(), source) != ARCHIVE_OK) {
        return unopened(file, reader.get());
    }
    // Only now, with an archive open, are names read: a file that is none costs no locale.
    const Utf8Names in_utf8(names != nullptr ? *names : own);
    ArchiveScan scan = ArchiveWalk(reader.get(), prefix, most).read_descriptions();
    if (!scan.is_archive || !scan.descriptions.empty() || !scan.fault.empty()) {
        return scan;
    }
    FileSource again{file};
    again.positioned = true;
    Reader second = zip ? new_zip_reader() : new_reader();
    if (open_on(second.get(), again) != ARCHIVE_OK) {
        return scan;
    }
    ArchiveScan inner = ArchiveWalk(second.get(), prefix, most).read_inner_descriptions();
    inner.is_archive = true;
    return inner;
}

#endif

}  // namespace pdrchk::lint

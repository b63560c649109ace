#include "reader/archive_walk.h"

#include <archive.h>
#include <archive_entry.h>
#ifndef _WIN32
#include <locale.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "intake/reader_protocol.h"
#include "layout/text.h"
#include "reader/wide_names.h"
#include "verdict/locate.h"

namespace pdrchk::lint {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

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

// What one submission may still decompress, at every level of archives in it.
struct Budget {
    std::uint64_t most;
    std::uint64_t left = most;
    bool spent = false;  // more than all of it was asked for

    // Takes `bytes` from what is left; false once it is spent.
    bool spend(std::uint64_t bytes) {
        spent = spent || bytes > left;
        left = spent ? 0 : left - bytes;
        return !spent;
    }

    std::string spent_reason() const {
        return "expands past " + std::to_string(most / (1024 * 1024)) +
               " MiB; the rest of the archive is unchecked";
    }
};

// What every pass over the submission shares.
struct Walk {
    Budget budget;
    WalkSink& sink;
    bool out_of_memory = false;

    // The reader's fault, noting whether it was memory that ran out.
    std::string error_of(archive* reader, std::string_view otherwise = "damaged archive") {
        out_of_memory = out_of_memory || archive_errno(reader) == ENOMEM;
        const char* text = archive_error_string(reader);
        std::string fault = text != nullptr ? text : std::string(otherwise);
        fault.resize(std::min(fault.size(), kMaxFaultBytes));
        return fault;
    }
};

// Hands an inner archive the bytes of the outer archive's current entry, charged to the
// submission's budget.
struct EntrySource {
    EntrySource(archive* outer_reader, Walk& shared) : outer(outer_reader), walk(shared) {}

    archive* outer;
    Walk& walk;
    std::array<char, kBlockBytes> block;

    static la_ssize_t read(archive* reader, void* data, const void** bytes) {
        auto& source = *static_cast<EntrySource*>(data);
        *bytes = source.block.data();
        const la_ssize_t got = archive_read_data(source.outer, source.block.data(), kBlockBytes);
        if (got < 0) {
            archive_set_error(reader, EIO, "%s", source.walk.error_of(source.outer).c_str());
        } else if (!source.walk.budget.spend(static_cast<std::uint64_t>(got))) {
            archive_set_error(reader, EIO, "the outer archive's budget is spent");
            return -1;
        }
        return got;
    }
};

std::string folder_part(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

// The entry's path, or empty when the archive has none for it. On Windows libarchive decodes
// names itself (UTF-8 where the archive says so, else the code page of the system, as the
// console shows them) and gives them whole only in UTF-16.
std::string name_of(archive_entry* entry) {
#ifdef _WIN32
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    const wchar_t* wide = archive_entry_pathname_w(entry);
    if (wide == nullptr) {
        return "";
    }
    std::u16string units;
    for (const wchar_t* at = wide; *at != L'\0'; ++at) {
        units.push_back(static_cast<char16_t>(*at));
    }
    return utf8_of_utf16(units);
#else
    const char* raw = archive_entry_pathname(entry);
    return raw != nullptr ? raw : "";
#endif
}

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

// What one pass over one archive found.
struct Pass {
    bool is_archive = false;
    std::string fault;
    std::size_t descriptions = 0;
    std::uint64_t unread = 0;
    std::vector<std::string> files;      // the regular files, in the archive's order
    std::set<std::string> held_folders;  // the folders that hold a description
};

// One pass over an open archive. Where passing over an entry decompresses it, the pass reads
// the entry through itself and charges it, so a small archive that expands without end is
// stopped at the budget and not read for hours.
class ArchivePass {
  public:
    ArchivePass(archive* reader, Walk& walk, std::string container)
        : reader_(reader), walk_(walk), container_(std::move(container)) {}

    // Reads every entry: the descriptions and the names of the files.
    Pass read_descriptions() {
        Pass pass;
        archive_entry* entry = nullptr;
        for (bool first = true;; first = false) {
            const Step step = next_entry(&entry, first, pass);
            if (step == Step::damaged) {
                pass.is_archive = pass.is_archive || archive_format(reader_) != 0;
                pass.fault = pass.is_archive ? walk_.error_of(reader_) : std::string();
            }
            if (step == Step::end && first) {
                // An archive of no entries (an empty zip, tar or 7z) is still an archive.
                pass.is_archive = archive_format(reader_) != 0;
            }
            if (step != Step::entry) {
                break;
            }
            pass.is_archive = true;
            std::string name = name_of(entry);
            if (name.size() > kMaxNameBytes) {
                pass.fault = "an entry's name is longer than " +
                             std::to_string(kMaxNameBytes / 1024) +
                             " KiB; the rest of the archive is unchecked";
                break;
            }
            // An entry without a name is neither a description nor a name a file list can
            // hold, and the protocol carries no empty name.
            if (name.empty() || archive_entry_filetype(entry) != AE_IFREG) {
                continue;
            }
            if (is_description_entry(name) && pass.descriptions == kMaxArchivedDescriptions) {
                ++pass.unread;
            } else if (is_description_entry(name)) {
                ++pass.descriptions;
                pass.held_folders.insert(folder_part(name));
                if (!read_entry(entry, name)) {
                    pass.fault = walk_.budget.spent_reason();
                    pass.files.push_back(std::move(name));
                    break;
                }
            }
            pass.files.push_back(std::move(name));
        }
        return pass;
    }

    // Opens each file entry as an archive in its own right and takes the descriptions of the
    // first that has any. Its fault is the pass's; so is a budget spent in any of them.
    std::optional<Pass> read_inner_descriptions(std::string& fault) {
        archive_entry* entry = nullptr;
        Pass outer;
        for (bool first = true;; first = false) {
            const Step step = next_entry(&entry, first, outer);
            if (step == Step::damaged) {
                fault = walk_.error_of(reader_);
            }
            if (step != Step::entry) {
                fault = fault.empty() ? outer.fault : fault;
                return std::nullopt;
            }
            if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_is_encrypted(entry)) {
                continue;
            }
            EntrySource source{reader_, walk_};
            Reader inner = new_reader();
            if (archive_read_open(inner.get(), &source, nullptr, EntrySource::read, nullptr) !=
                ARCHIVE_OK) {
                if (walk_.budget.spent) {
                    fault = walk_.budget.spent_reason();
                    return std::nullopt;
                }
                continue;
            }
            Pass found = ArchivePass(inner.get(), walk_, name_of(entry)).read_descriptions();
            if (found.descriptions > 0 || found.unread > 0) {
                return found;
            }
            if (walk_.budget.spent) {
                fault = walk_.budget.spent_reason();
                return std::nullopt;
            }
        }
    }

  private:
    enum class Step { entry, end, damaged };

    // Moves to the next entry's header, passing over the rest of the one before (`first`: there
    // is none). Once the budget is spent that is the end, and `pass.fault` says so.
    Step next_entry(archive_entry** entry, bool first, Pass& pass) {
        if (walk_.budget.spent || (!first && !pass_over())) {
            pass.fault = walk_.budget.spent_reason();
            return Step::end;
        }
        const int status = archive_read_next_header(reader_, entry);
        if (status == ARCHIVE_EOF) {
            return Step::end;
        }
        return status < ARCHIVE_WARN ? Step::damaged : Step::entry;
    }

    // Hands on the entry's bytes, at most kMaxEntryBytes of them, each charged to the budget;
    // false when the budget ran out inside it.
    bool read_entry(archive_entry* entry, const std::string& name) {
        walk_.sink.description(container_, name);
        if (archive_entry_is_encrypted(entry)) {
            walk_.sink.entry_end(false, "the entry is encrypted");
            return true;
        }
        std::uint64_t read = 0;
        while (read < kMaxEntryBytes) {
            const auto wanted = static_cast<std::size_t>(
                std::min<std::uint64_t>(kMaxChunkBytes, kMaxEntryBytes - read));
            const la_ssize_t got = archive_read_data(reader_, scratch_.data(), wanted);
            if (got < 0) {
                walk_.sink.entry_end(false, walk_.error_of(reader_, "damaged entry"));
                return true;
            }
            if (got == 0) {
                walk_.sink.entry_end(false, "");
                return true;
            }
            if (!walk_.budget.spend(static_cast<std::uint64_t>(got))) {
                walk_.sink.entry_end(false, walk_.budget.spent_reason());
                return false;
            }
            walk_.sink.bytes(std::string_view(scratch_.data(), static_cast<std::size_t>(got)));
            read += static_cast<std::uint64_t>(got);
        }
        char probe = 0;
        const bool more = archive_read_data(reader_, &probe, 1) > 0;
        walk_.budget.spend(more ? 1 : 0);
        walk_.sink.entry_end(more, "");
        return true;
    }

    // Reads the rest of the current entry where passing over it would decompress it anyway;
    // false once the budget is spent. A fault is left for the next header to tell.
    bool pass_over() {
        if (!passing_decompresses(reader_)) {
            return true;
        }
        for (;;) {
            const la_ssize_t got = archive_read_data(reader_, scratch_.data(), scratch_.size());
            if (got <= 0) {
                return true;
            }
            if (!walk_.budget.spend(static_cast<std::uint64_t>(got))) {
                return false;
            }
        }
    }

    archive* reader_;
    Walk& walk_;
    std::string container_;
    std::array<char, kBlockBytes> scratch_;  // filled before it is read
};

// Hands on the names of the files in the folders that hold a description and of every
// description, within the bounds
// of what pdrlint takes; past them the fault says the file lists were checked against fewer.
void send_names(const Pass& pass, Walk& walk, std::string& fault) {
    std::size_t count = 0;
    std::size_t bytes = 0;
    for (const std::string& file : pass.files) {
        // A description past those read is named too, so that pdrlint gives it its own row.
        if (pass.held_folders.count(folder_part(file)) == 0 && !is_description_entry(file)) {
            continue;
        }
        if (count == kMaxListedNames || bytes + file.size() > kMaxListedNameBytes) {
            if (fault.empty()) {
                fault = "more files beside its descriptions than " +
                        std::to_string(kMaxListedNames) +
                        " or 8 MiB of names; the file lists are checked against the first";
            }
            return;
        }
        ++count;
        bytes += file.size();
        walk.sink.name(file);
    }
}

void finish(const Pass& pass, Walk& walk) {
    std::string fault = pass.fault;
    send_names(pass, walk, fault);
    walk.sink.end(pass.is_archive, pass.unread, fault);
}

// A file that libarchive cannot even open is damaged when it starts like an archive.
bool starts_like_archive(HeldFile& file) {
    std::string first(kArchiveSniffBytes, '\0');
    const std::uint64_t size = file.size().value_or(0);
    first.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, first.size())));
    if (!file.read_at(0, first).ok()) {
        return false;
    }
    return looks_like_archive(first);
}

#ifdef _WIN32
// Windows names come in UTF-16 whatever the locale (name_of).
class Utf8Names {
  public:
    Utf8Names() {}  // NOLINT(modernize-use-equals-default): a const object needs it
};
#else
// libarchive gives names in the locale of the calling thread. In the C locale a name that the
// archive marks as UTF-8 (as a zip's flag or a pax header do) has no form unless it is ASCII,
// and libarchive then gives no name at all. The walk reads in a UTF-8 locale, so those names
// come as their UTF-8 bytes; names of unknown code page still come as their bytes.
locale_t utf8_locale() {
    static const locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return made;
}

class Utf8Names {
  public:
    Utf8Names() {
        if (utf8_locale() != nullptr) {
            previous_ = ::uselocale(utf8_locale());
        }
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;
    ~Utf8Names() {
        if (previous_ != nullptr) {
            ::uselocale(previous_);
        }
    }

  private:
    locale_t previous_ = nullptr;
};
#endif

}  // namespace

void read_names_in_utf8() {
#ifdef _WIN32
    // In the C locale libarchive takes every byte of a name for the Unicode character of that
    // number. Names in archives without a charset of their own (ZIP without its UTF-8 flag,
    // LHA, tar) were written on DOS and Windows consoles, in the OEM code page: read so, as
    // the console shows them.
    std::setlocale(LC_CTYPE, ".OCP");
#else
    if (utf8_locale() != nullptr) {
        ::uselocale(utf8_locale());
    }
#endif
}

WalkOutcome walk_archive(HeldFile& file, std::uint64_t most, WalkSink& sink) {
    Walk walk{Budget{most}, sink};
    FileSource source{file};
    source.positioned = source.size.has_value();
    const bool zip = starts_as_zip(file);
    Reader reader = zip ? new_zip_reader() : new_reader();
    if (open_on(reader.get(), source) != ARCHIVE_OK) {
        const bool archive = starts_like_archive(file);
        sink.end(archive, 0, archive ? walk.error_of(reader.get()) : std::string());
        return {walk.out_of_memory};
    }
    const Utf8Names in_utf8;
    const Pass first = ArchivePass(reader.get(), walk, "").read_descriptions();
    if (!first.is_archive || first.descriptions > 0 || first.unread > 0 || !first.fault.empty()) {
        finish(first, walk);
        return {walk.out_of_memory};
    }
    FileSource again{file};
    again.positioned = true;
    Reader second = zip ? new_zip_reader() : new_reader();
    if (open_on(second.get(), again) != ARCHIVE_OK) {
        finish(first, walk);
        return {walk.out_of_memory};
    }
    std::string fault;
    std::optional<Pass> inner = ArchivePass(second.get(), walk, "").read_inner_descriptions(fault);
    if (!inner) {
        sink.end(true, 0, fault);
        return {walk.out_of_memory};
    }
    inner->is_archive = true;
    finish(*inner, walk);
    return {walk.out_of_memory};
}

}  // namespace pdrchk::lint

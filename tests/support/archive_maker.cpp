/*
 * Builds a complete archive in memory through libarchive's writer and returns its bytes. The kind
 * settles format, filter and options before the output is opened; each entry then passes through
 * as header, head and repeated bytes, and closing writes the archive's end.
 */
#include "support/archive_maker.h"

#include <archive.h>
#include <archive_entry.h>

namespace pdrchk::testing {

std::string make_archive(ArchiveKind kind, const std::vector<ArchiveEntry>& entries) {
    archive* writer = archive_write_new();
    if (kind == ArchiveKind::tar_gz) {
        archive_write_set_format_pax_restricted(writer);
        archive_write_add_filter_gzip(writer);
    } else {
        archive_write_set_format_zip(writer);
    }
    if (kind == ArchiveKind::zip_utf8) {
        archive_write_set_options(writer, "zip:hdrcharset=UTF-8");
    }
    if (kind == ArchiveKind::encrypted_zip) {
        archive_write_set_options(writer, "zip:encryption=zipcrypt");
        archive_write_set_passphrase(writer, "secret");
    }
    archive_write_set_bytes_in_last_block(writer, 1);
    // The memory writer fills a fixed buffer and does not enlarge it, so the full 64 MiB is set
    // aside first and cut to the used length after closing.
    std::string out(64 * 1024 * 1024, '\0');
    std::size_t used = 0;
    archive_write_open_memory(writer, out.data(), out.size(), &used);
    for (const ArchiveEntry& item : entries) {
        archive_entry* entry = archive_entry_new();
        if (kind == ArchiveKind::zip_utf8) {
            archive_entry_set_pathname_utf8(entry, item.name.c_str());
        } else {
            archive_entry_set_pathname(entry, item.name.c_str());
        }
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The header carries the size, so it must be known beforehand: a head of 3 bytes and 4
        // bytes repeated 5 times give 23.
        archive_entry_set_size(
            entry, static_cast<la_int64_t>(item.head.size() + item.bytes.size() * item.repeat));
        archive_write_header(writer, entry);
        archive_write_data(writer, item.head.data(), item.head.size());
        for (std::uint64_t n = 0; n < item.repeat; ++n) {
            archive_write_data(writer, item.bytes.data(), item.bytes.size());
        }
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    out.resize(used);
    return out;
}

}  // namespace pdrchk::testing

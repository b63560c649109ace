// The archive formats of the years the descriptions come from that pdrlint-reader's libarchive
// does not read: ARJ and ARC, told by their signatures, and ZIPs whose entries are packed with
// the methods of the first PKZIP versions (shrink, reduce, implode), which libarchive lists but
// refuses. An external extractor reads them (intake/external_reader.h).
#pragma once

#include <string_view>

namespace pdrchk::lint {

struct ArchiveScan;

enum class EraFormat { none, arj, arc, early_zip };

// ARJ or ARC when the first bytes carry its signature and a header that makes sense; else none
// (a ZIP is told by what libarchive says of it, below).
EraFormat era_format_of(std::string_view first_bytes);

// Whether libarchive refused one of the archive's descriptions for its early ZIP method.
bool refused_for_early_zip_method(const ArchiveScan& scan);
// libarchive's words for that refusal, followed by the method's number.
inline constexpr std::string_view kEarlyZipRefusal = "Unsupported ZIP compression method (";

}  // namespace pdrchk::lint

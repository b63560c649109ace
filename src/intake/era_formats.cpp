/*
 * Recognises ARJ and ARC archives by their first bytes, and early ZIP methods by the wording of
 * the faults in a finished scan. The two checks belong to different moments: era_format_of needs
 * nothing but the start of the file, while refused_for_early_zip_method needs the descriptions the
 * reader sent back. Nothing here reads files or keeps state.
 */
#include "intake/era_formats.h"

#include <algorithm>
#include <cstdint>

#include "intake/archive_scan.h"

namespace pdrchk::lint {
namespace {

constexpr unsigned char kArjFirst = 0x60;
constexpr unsigned char kArjSecond = 0xEA;
constexpr std::size_t kArjMostHeader = 2600;
constexpr unsigned char kArcMark = 0x1A;
// nomarch's methods: stored, packed, squeezed, crunched and squashed.
constexpr unsigned char kArcFirstMethod = 1;
constexpr unsigned char kArcLastMethod = 9;
constexpr std::size_t kArcNameField = 13;
constexpr unsigned char kFirstPrintable = 0x20;
// The methods libarchive refuses: shrink (1), reduce (2 to 5), implode (6).
constexpr char kFirstEarlyMethod = '1';
constexpr char kLastEarlyMethod = '6';

unsigned char byte_at(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

bool is_arj(std::string_view first) {
    if (first.size() < 4 || byte_at(first, 0) != kArjFirst || byte_at(first, 1) != kArjSecond) {
        return false;
    }
    // The header size is stored low byte first: 28 0A is 0x0A28, or 2600, the largest accepted,
    // and 29 0A is refused. Zero is refused too, so two matching bytes alone do not make an ARJ.
    const std::size_t header = byte_at(first, 2) | (std::size_t{byte_at(first, 3)} << 8U);
    return header > 0 && header <= kArjMostHeader;
}

// A mark, a method nomarch knows and a DOS name of one to twelve characters ended by a NUL.
bool is_arc(std::string_view first) {
    // All 15 bytes must be present, so that the whole name field can be looked at; a shorter start
    // is not taken for ARC.
    if (first.size() < 2 + kArcNameField || byte_at(first, 0) != kArcMark ||
        byte_at(first, 1) < kArcFirstMethod || byte_at(first, 1) > kArcLastMethod) {
        return false;
    }
    const std::string_view name = first.substr(2, kArcNameField);
    const std::size_t end = name.find('\0');
    // The NUL may stand at 1 to 12 of the 13 bytes, which leaves no room for an empty or
    // unterminated name. The cast keeps bytes from 0x80 up acceptable where char is signed.
    return end != std::string_view::npos && end > 0 &&
           std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(end),
                       [](char c) { return static_cast<unsigned char>(c) >= kFirstPrintable; });
}

bool is_early_zip_refusal(std::string_view fault) {
    // The size check guarantees both the digit and the colon after it. The colon keeps longer
    // numbers out: "(6:" passes, while "(12:" has a "2" where the colon must be.
    return fault.starts_with(kEarlyZipRefusal) && fault.size() > kEarlyZipRefusal.size() + 1 &&
           fault[kEarlyZipRefusal.size()] >= kFirstEarlyMethod &&
           fault[kEarlyZipRefusal.size()] <= kLastEarlyMethod &&
           fault[kEarlyZipRefusal.size() + 1] == ':';
}

}  // namespace

EraFormat era_format_of(std::string_view first_bytes) {
    if (is_arj(first_bytes)) {
        return EraFormat::arj;
    }
    if (is_arc(first_bytes)) {
        return EraFormat::arc;
    }
    return EraFormat::none;
}

bool refused_for_early_zip_method(const ArchiveScan& scan) {
    // One refused description is enough; an archive without descriptions gives false.
    return std::any_of(
        scan.descriptions.begin(), scan.descriptions.end(),
        [](const ArchivedDescription& found) { return is_early_zip_refusal(found.fault); });
}

}  // namespace pdrchk::lint

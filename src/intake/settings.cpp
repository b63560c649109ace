/*
 * Holds the rules for batch runs and for shards. parse_shard turns the user's K/N into an index
 * from 0, and in_shard hashes a path to decide whether it belongs there.
 */
#include "intake/settings.h"

namespace pdrchk::lint {
namespace {

constexpr std::size_t kMaxShardDigits = 9;
constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

}  // namespace

bool Settings::batch() const {
    return recursive || paths.size() > 1 || !report.empty() || summary_only;
}

bool in_shard(std::string_view relative, const Shard& shard, std::string_view separators) {
    std::uint64_t hash = kFnvOffset;
    for (const char c : relative) {
        const char byte = separators.find(c) != std::string_view::npos ? '/' : c;
        // The product is meant to wrap at 64 bits, which unsigned arithmetic guarantees.
        hash = (hash ^ static_cast<unsigned char>(byte)) * kFnvPrime;
    }
    return hash % shard.count == shard.index;
}

std::optional<Shard> parse_shard(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto number = [](std::string_view digits) -> std::optional<std::uint64_t> {
        // Nine digits at most always fit, so stoull cannot throw; the digit test also refuses
        // signs and blanks.
        if (digits.empty() || digits.size() > kMaxShardDigits ||
            digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        return std::stoull(std::string(digits));
    };
    const std::optional<std::uint64_t> k = number(text.substr(0, slash));
    const std::optional<std::uint64_t> n = number(text.substr(slash + 1));
    // K of at least 1 and no more than N rules out N = 0, by which in_shard would divide. "2/4"
    // gives index 1, count 4.
    if (!k || !n || *k < 1 || *k > *n) {
        return std::nullopt;
    }
    return Shard{*k - 1, *n};
}

}  // namespace pdrchk::lint

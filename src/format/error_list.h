// The findings of a walk that do not stop it, kept in the order found and printed together at
// the end of a failed run. Every finding is kept; none is ever dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdrchk {

class ErrorList {
  public:
    void add(std::string message) {
        messages_.push_back(std::move(message));
        ++error_count_;
    }
    std::int16_t error_count() const { return error_count_; }
    const std::vector<std::string>& messages() const { return messages_; }

  private:
    std::vector<std::string> messages_;
    std::int16_t error_count_ = 0;
};

}  // namespace pdrchk

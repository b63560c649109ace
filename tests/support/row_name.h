// Names each row of a table-driven test after its `name` member.
#pragma once

#include <string>

namespace pdrchk::lint {

struct RowName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& row) const {
        return row.param.name;
    }
};

}  // namespace pdrchk::lint

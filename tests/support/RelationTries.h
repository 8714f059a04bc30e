// The runs that try the relations of support/RelationRows.h over a layer:
// each names the operations it tries, and the rows that name a test of its
// folders must be exactly those.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/RelationRows.h"

namespace api_calls {

// Each row whose test is in one of `folders` that the run does not try, and
// each operation the run tries whose row names a test elsewhere, one a line.
inline std::string untriedRows(std::initializer_list<const char*> folders, const std::vector<std::string>& tried) {
    std::string problems;
    for (const RelationRow& row : relationRows) {
        const std::string where = row.tried;
        const bool here = std::any_of(folders.begin(), folders.end(), [&](const char* folder) {
            return where.rfind(std::string(folder) + " ", 0) == 0 || where.rfind(std::string(folder) + "/", 0) == 0;
        });
        const bool covered = std::find(tried.begin(), tried.end(), row.operation) != tried.end();
        if (here != covered)
            problems += std::string("\n") + row.operation +
                        (covered ? " is tried, but its row names " : " is not tried: ") + where;
    }
    return problems;
}

}  // namespace api_calls

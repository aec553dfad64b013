// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string_view>

namespace tarn::rulecmd {

// The lines of a report for a person, each a lead (the columns the report lays out itself: a
// number, a label) and a value (text out of the rule). Without a width each line is written
// whole, lead and value as they are; with one it is escaped as the terminal will get it
// (tool::shown) and cut to that width, each continuation under the column the value starts at.
class TerminalLines {
  public:
    TerminalLines(std::ostream& out, std::optional<size_t> columns)
        : out_(out), columns_(columns) {}

    void line(std::string_view lead, std::string_view value = {});

  private:
    std::ostream& out_;
    std::optional<size_t> columns_;
};

}  // namespace tarn::rulecmd

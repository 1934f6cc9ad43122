// A sheet of icons: a text file of named boxes, each line "ICON X1,Y1,X2,Y2", cut from one
// picture in one run, and written all together or not at all.
#pragma once

#include <array>
#include <string>
#include <variant>
#include <vector>

namespace host {

struct SheetLine {
  int line = 0;      // counted from 1
  std::string icon;  // the name; the file is ICON.ICN
  std::array<int, 4> box{};
};

// The sheet's lines; blank lines and lines that start with '#' are passed over. Or what is
// wrong with the first line that cannot be cut, named by its number.
std::variant<std::vector<SheetLine>, std::string> parse_sheet(const std::string& text);

}  // namespace host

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

struct NewFile {
  std::string path;
  std::string bytes;
  int line = 0;  // of the sheet, for messages
};

// Writes every file or none: each into a new file beside it first, and only when all of them
// are written are they put in place, each with the same rules as a single icon (mode kept, a
// link's target replaced). Returns an empty string, or what failed, naming the line.
std::string write_all_or_nothing(const std::vector<NewFile>& files);

}  // namespace host

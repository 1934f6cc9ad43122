// Host paths as a DOS user means them. A name that does not exist as written is looked up again
// without regard to case, one path component at a time, since a DOS user who types ROSE means
// the rose.pcx in front of them. A symbolic link is followed to the file that it finally names,
// and two names are the same file when they lead to the same device and inode.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace disk {

// `path` with each component that does not exist as written replaced by the entry of its folder
// that matches it without regard to case (the first in byte order when several do); components
// that match nothing stay as written.
std::string find_folded(const std::string& path);

// What a symbolic link finally names, followed link by link; a dangling link names the file
// that it would point to. Anything else names itself.
std::string link_target(std::string path);

struct FileId {
  dev_t device;
  ino_t inode;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// The file that `path` leads to after links, if there is one.
std::optional<FileId> file_id(const std::string& path);

// Where writing to `path` would land: found without regard to case, links followed, made
// absolute and free of "." and "..". Two names with the same destination are one file.
std::string destination(const std::string& path);
// The same for a path that was already found and whose links were followed.
std::string destination_of_found(const std::string& found);

// Whether the base of a file name (before its first dot) is a device on DOS, where CON.ICN or
// nul.pcx open the console or nothing at all, never a file.
bool is_dos_device(std::string_view file_name);

}  // namespace disk

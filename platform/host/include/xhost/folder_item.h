// folder_item.h: the host's FolderItem class, as seen from C++ test code.
//
// A FolderItem names a location in the file system by its POSIX path; it need not exist. The
// plugin makes one with REALnewInstance("FolderItem") and one of its constructors found with
// REALLoadObjectMethod, and reads it through its properties (NativePath, URLPath, Name, Exists,
// IsFolder, Parent) and its methods Child and TrueItem. The host reads the file system to answer
// Exists, IsFolder and TrueItem; it never creates or changes a file.
#ifndef XHOST_FOLDER_ITEM_H
#define XHOST_FOLDER_ITEM_H

#include <cstdint>
#include <string>
#include <string_view>

#include "xhost/handles.h"

namespace xhost {

// The FolderItem.PathModes values the constructors take.
inline constexpr int64_t kPathModeAbsolute = 0;  // read as a POSIX path, as Native
inline constexpr int64_t kPathModeShell = 1;     // read as a POSIX path, as Native
inline constexpr int64_t kPathModeURL = 2;       // a "file:" URL
inline constexpr int64_t kPathModeNative = 3;    // a POSIX path

// A new FolderItem made by its constructor from this path in this mode; the handle holds the
// one reference. Throws HostException (an UnsupportedFormatException) for a path the
// constructor refuses.
Object newFolderItem(std::string_view path, int64_t pathMode = kPathModeNative);
// The POSIX path a FolderItem names ("" for one never constructed). Throws CallError for nil
// or an object that is no FolderItem.
std::string folderItemPath(const Object &item);

}  // namespace xhost

#endif  // XHOST_FOLDER_ITEM_H

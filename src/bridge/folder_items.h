// folder_items.h: file locations between Cocoa URLs and host FolderItems.
//
// A URL or a path becomes a FolderItem through the host's global method GetTrueFolderItem when
// the host has it, otherwise through the FolderItem constructor, run inside the host's
// exception-guarded call so that a path the host refuses gives nil instead of an exception. A
// FolderItem becomes a file URL of its NativePath (hosts before 2013.0: a URL of its URLPath).
//
// No guarded region of their own: callers run them inside theirs. The global method is looked up
// once per process; any thread the host calls from, without a lock.
#ifndef QUILL_BRIDGE_FOLDER_ITEMS_H
#define QUILL_BRIDGE_FOLDER_ITEMS_H

#include <cstdint>

#include "cocoa/corefoundation.h"
#include "cocoa/objc.h"
#include "rb_abi.h"

// Path modes handed to the host with a path.
inline constexpr int64_t kPathModeNative = 3;     // a POSIX path
inline constexpr int64_t kPathModeURL = 2;        // a URL string
inline constexpr int64_t kPathModeNativeOld = 1;  // what hosts before 2013.0 take for mode 3

inline constexpr const char kGetTrueFolderItemDeclaration[] =
    "GetTrueFolderItem(path As String, pathMode As Integer) As FolderItem";
inline constexpr const char kFolderItemFullConstructor[] =
    "Constructor(path As String, pathMode As FolderItem.PathModes, followAlias As Boolean)";
inline constexpr const char kFolderItemModeConstructor[] =
    "Constructor(path As String, pathMode As Integer = 0)";

// What NewFolderItemFunc is handed through the host's guarded call.
struct FolderItemRequest {
  REALstring path;  // borrowed
  int64_t pathMode;
  int8_t followAlias;  // rbGetTrueFolderItem always sets 0
  REALobject result;   // nil until a FolderItem was constructed; the caller's then
};

// The FolderItem of a CF URL (its POSIX path on hosts from 2020.0, else its absolute URL
// string), owned by the caller; nil when none can be made.
REALobject CFURL2RBFile(CFURLRef url);

// The FolderItem of a path in a path mode, owned by the caller; nil when none can be made. A host
// exception raised while constructing it is dropped.
REALobject rbGetTrueFolderItem(REALstring path, int64_t pathMode);

// Constructs the FolderItem of a FolderItemRequest (passed as void * for the host's guarded
// call) and stores it as the result, only once its constructor has returned.
void NewFolderItemFunc(void *request);

// An autoreleased file URL of the FolderItem; nil when its path cannot be read or made a URL.
id NewNSURLfile(REALobject folderItem);

#endif  // QUILL_BRIDGE_FOLDER_ITEMS_H

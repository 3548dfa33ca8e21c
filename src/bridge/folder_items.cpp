// folder_items.cpp: CFURL2RBFile, rbGetTrueFolderItem, NewFolderItemFunc and NewNSURLfile.
#include "bridge/folder_items.h"

#include "bridge/strings.h"
#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"

namespace {

// Stays null on a host without the method; the flag below then tells "looked up and missing" from
// "not yet looked up", so the host is asked only once.
REALGetTrueFolderItemFn GetTrueFolderItem = nullptr;
bool doneGetTrueFolderItem = false;

// Returns before building the UTF-8 text, so the conversion costs nothing while debugging is off.
void TracePath(const char *label, REALstring path) {
  if (!DebuggingEnabled) return;
  rbText text(path);
  LogMessageX("%s%s %p: %s", kDebugPrefix, label, static_cast<void *>(path), text.GetUTF8());
}

id NSStr(CFStringRef constant) {
  return reinterpret_cast<id>(const_cast<__CFString *>(constant));
}

}  // namespace

// Tries the POSIX path first on hosts from 2020.0 on, and falls through to the URL string on older
// hosts or when no path string can be made. A null url gives null.
REALobject CFURL2RBFile(CFURLRef url) {
  CFURLRef absolute = url ? CFURLCopyAbsoluteURL(url) : nullptr;
  if (!absolute) return nullptr;
  fmCFReleaseLater releaseAbsolute(absolute);

  if (rbversion_rbversion >= 2020.0) {
    CFStringRef path = CFURLCopyFileSystemPath(absolute, kCFURLPOSIXPathStyle);
    if (path) {
      fmCFReleaseLater releasePath(path);
      REALstring pathString = CFString2RBString(path);
      if (pathString) {
        rbFreeLater releasePathString(nullptr, &pathString);
        TracePath("Path to folderitem", pathString);
        // No second attempt with the URL form: the path is what names the file.
        return rbGetTrueFolderItem(pathString, kPathModeNative);
      }
    }
  }

  CFURLRef fresh = CFURLCopyAbsoluteURL(absolute);
  fmCFReleaseLater releaseFresh(fresh);
  // CFURLGetString lends a string that belongs to fresh, so it is not released here and fresh has
  // to outlive the conversion.
  REALstring urlString = fresh ? CFString2RBString(CFURLGetString(fresh)) : nullptr;
  if (!urlString) return nullptr;
  rbFreeLater releaseURLString(nullptr, &urlString);
  TracePath("Path to folderitem", urlString);
  return rbGetTrueFolderItem(urlString, kPathModeURL);
}

REALobject rbGetTrueFolderItem(REALstring path, int64_t pathMode) {
  // Only the native mode depends on the host version: before 2013.0 it becomes kPathModeNativeOld,
  // while kPathModeURL passes through unchanged.
  int64_t mode =
      pathMode == kPathModeNative && rbversion_rbversion < 2013.0 ? kPathModeNativeOld : pathMode;
  TracePath("rbGetTrueFolderItem", path);
  if (DebuggingEnabled) LogMessageX("%s%s %lld", kDebugPrefix, "pathmode", (long long)mode);

  if (GetTrueFolderItem) return GetTrueFolderItem(path, mode);
  if (!doneGetTrueFolderItem) {
    GetTrueFolderItem = reinterpret_cast<REALGetTrueFolderItemFn>(
        host::REALLoadFrameworkMethod(nullptr, kGetTrueFolderItemDeclaration));
    doneGetTrueFolderItem = true;
    if (GetTrueFolderItem) return GetTrueFolderItem(path, mode);
    if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "GetTrueFolderItem missing");
    TracePath("NewFolderItem", path);
  }

  // Carries the arguments in and the result out through the single pointer the handler passes on.
  // The result starts null and is what the caller gets if construction fails.
  FolderItemRequest request{path, mode, 0, nullptr};
  REALobject exception = nullptr;
  // Without the handler entry point the function is called directly, and exception stays null.
  if (host::REALCallFunctionWithExceptionHandler.function())
    exception = host::REALCallFunctionWithExceptionHandler(&NewFolderItemFunc, &request);
  else
    NewFolderItemFunc(&request);
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, "exception", exception);
  // A path the host refused: the exception is dropped and the answer is nil.
  if (exception) host::REALUnlockObject(exception);
  return request.result;
}

// Reports only through request->result, which is written last, so each early return or raised
// exception leaves it null.
void NewFolderItemFunc(void *parameter) {
  auto *request = static_cast<FolderItemRequest *>(parameter);
  TracePath("NewFolderItemFunc", request->path);
  REALobject item = host::REALnewInstance("FolderItem");
  if (!item) {
    if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "failed to create FolderItem.");
    return;
  }
  // Given back on every way out but the one that hands it over, also when the host unwinds this
  // function because its constructor raised.
  rbFreeLater releaseItem(&item, nullptr);

  using FullConstructor = void (*)(REALobject, REALstring, RBInteger, RBInteger);
  using ModeConstructor = void (*)(REALobject, REALstring, RBInteger);
  // The shorter constructor has no parameter for followAlias, so it is looked up only when that is
  // 0 and nothing would be lost.
  if (auto full = reinterpret_cast<FullConstructor>(
          host::REALLoadObjectMethod(item, kFolderItemFullConstructor))) {
    full(item, request->path, request->pathMode, request->followAlias);
  } else if (auto withMode = request->followAlias == 0
                                 ? reinterpret_cast<ModeConstructor>(
                                       host::REALLoadObjectMethod(item, kFolderItemModeConstructor))
                                 : nullptr) {
    withMode(item, request->path, request->pathMode);
  } else {
    if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, "FolderItem constructor not found!?");
    return;
  }
  request->result = item;
  // Clearing item leaves releaseItem nothing to release; the reference now belongs to
  // request->result.
  item = nullptr;
}

id NewNSURLfile(REALobject folderItem) {
  bool native = rbversion_rbversion >= 2013.0;
  REALstring path = nullptr;
  if (!host::REALGetPropValueString(folderItem, native ? "NativePath" : "URLPath", &path))
    return nil;
  rbFreeLater releasePath(nullptr, &path);
  CFStringRef text = RBString2CFString(path);
  if (DebuggingEnabled)
    NSLog(NSStr(native ? CFSTR("native path: %@\n") : CFSTR("url path: %@\n")),
          reinterpret_cast<id>(const_cast<__CFString *>(text)));
  if (!text) return nil;
  fmCFReleaseLater releaseText(text);
  CFURLRef url =
      native ? CFURLCreateWithFileSystemPath(kCFAllocatorDefault, text, kCFURLPOSIXPathStyle, false)
             : CFURLCreateWithString(kCFAllocatorDefault, text, nullptr);
  if (!url) return nil;
  // The create call returned an owned reference; autoreleasing it means the caller must retain the
  // URL to keep it.
  return objc_autorelease(reinterpret_cast<id>(const_cast<__CFURL *>(url)));
}

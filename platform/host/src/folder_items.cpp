// folder_items.cpp: the host class "FolderItem": a POSIX path, and what the file system says of
// it.
//
// The path is kept beside the object, keyed by it, and dropped when the object dies; the
// instance data (16 bytes, so that a plugin subclass's data comes after it) holds nothing. Every
// String or FolderItem a property or method answers is a new reference for the caller, so an
// item holds no host value and has nothing to release. The host only reads the file system
// (stat and directory listings), never writes it.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "internal.h"
#include "xhost/calls.h"
#include "xhost/folder_item.h"

namespace xhost::detail {
namespace {

constexpr const char *kFolderItemClass = "FolderItem";
constexpr const char *kFormatException = "UnsupportedFormatException";

HostClass *gFolderItem = nullptr;

std::unordered_map<const void *, std::string> &itemPaths() {
  static auto *paths = new std::unordered_map<const void *, std::string>;
  return *paths;
}

// The path of a live item; null for a live object that is no FolderItem. Under the state lock.
std::string *pathOfItem(REALobject o, const char *what) {
  ObjRec &r = liveRecord(o, what);
  if (!gFolderItem || !r.cls->isKindOf(gFolderItem)) return nullptr;
  return &itemPaths()[o];
}

std::string pathOf(REALobject self, const char *what) {
  State &s = state();
  std::lock_guard guard(s.lock);
  std::string *path = pathOfItem(self, what);
  return path ? *path : std::string();
}

void finalizeItem(REALobject o) {
  itemPaths().erase(o);
}

// One slash between components and none at the end, except for the root itself.
std::string normalised(std::string_view path) {
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The POSIX path of a "file:" URL ("file:///a%20b", "file://localhost/a"): percent escapes
// decoded, any query or fragment dropped. Nothing for another scheme, another host, a bad
// escape or a path that is not absolute.
std::optional<std::string> pathOfURL(std::string_view url) {
  constexpr std::string_view scheme = "file://";
  if (url.size() < scheme.size() || !equalsNoCase(url.substr(0, scheme.size()), scheme))
    return std::nullopt;
  url.remove_prefix(scheme.size());
  size_t slash = url.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = url.substr(0, slash);
  if (!host.empty() && !equalsNoCase(host, "localhost")) return std::nullopt;
  url.remove_prefix(slash);
  url = url.substr(0, url.find_first_of("?#"));
  std::string path;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] != '%') {
      path += url[i];
      continue;
    }
    int hi = i + 1 < url.size() ? hexValue(url[i + 1]) : -1;
    int lo = i + 2 < url.size() ? hexValue(url[i + 2]) : -1;
    if (hi < 0 || lo < 0) return std::nullopt;
    path += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return path;
}

bool isFolderPath(const std::string &path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "file://" and the path with every byte but the unreserved ones and "/" percent-escaped; an
// existing folder's URL ends in "/".
std::string urlOfPath(const std::string &path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  if (path != "/" && isFolderPath(path)) url += '/';
  return url;
}

std::string nameOfPath(const std::string &path) {
  if (path == "/") return path;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Raises an UnsupportedFormatException with this message in the current call from the host.
void raiseFormat(const std::string &message) {
  State &s = state();
  REALobject e;
  {
    std::lock_guard guard(s.lock);
    HostClass *cls = findClass(s, kFormatException);
    if (!cls) fatal("the host class %s is missing", kFormatException);
    e = newInstance(s, cls);
  }
  REALstring text = textString(message.data(), message.size(), kEncodingUTF8);
  impl_REALSetPropValueString(e, "Message", text);
  unlockString(text);
  raiseFromHostCode(e);
}

// A new FolderItem (one reference) naming this path, or nil when there is none to name.
REALobject newItem(std::string path) {
  if (path.empty()) return nullptr;
  State &s = state();
  std::lock_guard guard(s.lock);
  REALobject item = newInstance(s, gFolderItem);
  *pathOfItem(item, "FolderItem") = std::move(path);
  return item;
}

std::string hostText(REALstring str, const char *what) {
  if (!str) return {};
  State &s = state();
  std::lock_guard guard(s.lock);
  return std::string(liveString(str, what).bytes);
}

// Whether the configuration makes the host unable to reach this (normalised) path.
bool unreachable(const std::string &path) {
  State &s = state();
  std::lock_guard guard(s.lock);
  for (const std::string &refused : s.config.unreachablePaths) {
    std::string root = normalised(refused);
    if (path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                         (root == "/" || path[root.size()] == '/')))
      return true;
  }
  return false;
}

// The normalised path a text names in a path mode; false, with the reason, when there is none.
bool readPath(const std::string &text, RBInteger mode, std::string &path, std::string &why) {
  bool absolute = false;
  switch (mode) {
    case kPathModeAbsolute:
    case kPathModeShell:
    case kPathModeNative:
      absolute = !text.empty() && text.front() == '/';
      if (absolute) path = text;
      break;
    case kPathModeURL:
      if (std::optional<std::string> fromURL = pathOfURL(text)) {
        absolute = !fromURL->empty() && fromURL->front() == '/';
        if (absolute) path = *fromURL;
      }
      break;
    default:
      why = "FolderItem: unknown path mode " + std::to_string(mode);
      return false;
  }
  if (!absolute) {
    why = "FolderItem: \"" + text + "\" is no absolute path in mode " + std::to_string(mode);
    return false;
  }
  path = normalised(path);
  if (unreachable(path)) {
    why = "FolderItem: the host cannot reach \"" + path + "\"";
    return false;
  }
  return true;
}

// What both constructors do: the path read in its mode, or an UnsupportedFormatException.
void construct(REALobject self, REALstring pathString, RBInteger mode, const char *what) {
  std::string path, why;
  if (!readPath(hostText(pathString, what), mode, path, why)) return raiseFormat(why);
  State &s = state();
  std::lock_guard guard(s.lock);
  std::string *slot = pathOfItem(self, what);
  if (!slot) fatal("%s on a %s, which is no FolderItem", what, className(self));
  *slot = std::move(path);
}

// "Constructor(path As String, pathMode As FolderItem.PathModes, followAlias As Boolean)". The
// flag is read as the low byte of the word it is passed in; the item names the path itself
// whether or not it is a symbolic link.
void constructWithAlias(REALobject self, REALstring path, RBInteger mode, RBInteger) {
  construct(self, path, mode, "FolderItem.Constructor");
}

// "Constructor(path As String, pathMode As Integer = 0)".
void constructWithMode(REALobject self, REALstring path, RBInteger mode) {
  construct(self, path, mode, "FolderItem.Constructor");
}

// "Child(name As String) As FolderItem": the item inside this one of that name, existing or
// not; nil for an empty name, a name with "/" in it, or an item never constructed.
REALobject childItem(REALobject self, REALstring nameString) {
  std::string path = pathOf(self, "FolderItem.Child");
  std::string name = hostText(nameString, "FolderItem.Child");
  if (path.empty() || name.empty() || name.find('/') != std::string::npos) return nullptr;
  return newItem(path == "/" ? "/" + name : path + "/" + name);
}

// "TrueItem(Index As Integer) As FolderItem": the folder's entries sorted by name, counted from
// 1; nil out of range, for no folder, or when the folder cannot be read.
REALobject trueItem(REALobject self, RBInteger index) {
  std::string path = pathOf(self, "FolderItem.TrueItem");
  if (index < 1 || !isFolderPath(path)) return nullptr;
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(path, error), end; !error && it != end;
       it.increment(error))
    names.push_back(it->path().filename().string());
  if (error || index > static_cast<RBInteger>(names.size())) return nullptr;
  std::sort(names.begin(), names.end());
  const std::string &name = names[static_cast<size_t>(index - 1)];
  return newItem(path == "/" ? "/" + name : path + "/" + name);
}

REALstring nativePathGetter(REALobject self, intptr_t) {
  std::string path = pathOf(self, "FolderItem.NativePath");
  return textString(path.data(), path.size(), kEncodingUTF8);
}

REALstring urlPathGetter(REALobject self, intptr_t) {
  std::string path = pathOf(self, "FolderItem.URLPath");
  std::string url = path.empty() ? std::string() : urlOfPath(path);
  return textString(url.data(), url.size(), kEncodingUTF8);
}

REALstring nameGetter(REALobject self, intptr_t) {
  std::string name = nameOfPath(pathOf(self, "FolderItem.Name"));
  return textString(name.data(), name.size(), kEncodingUTF8);
}

RBBoolean existsGetter(REALobject self, intptr_t) {
  std::string path = pathOf(self, "FolderItem.Exists");
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 ? 1 : 0;
}

RBBoolean isFolderGetter(REALobject self, intptr_t) {
  return isFolderPath(pathOf(self, "FolderItem.IsFolder")) ? 1 : 0;
}

// The folder the item lies in; nil for the root and for an item never constructed.
REALobject parentGetter(REALobject self, intptr_t) {
  std::string path = pathOf(self, "FolderItem.Parent");
  if (path.empty() || path == "/") return nullptr;
  size_t slash = path.rfind('/');
  return newItem(slash == 0 ? "/" : path.substr(0, slash));
}

// The global method "GetTrueFolderItem(path As String, pathMode As Integer) As FolderItem": the
// item the path names in that mode; nil, raising nothing, where a constructor would refuse it.
REALobject getTrueFolderItem(REALstring pathString, RBInteger mode) {
  std::string path, why;
  if (!readPath(hostText(pathString, "GetTrueFolderItem"), mode, path, why)) return nullptr;
  return newItem(std::move(path));
}

REALproperty readOnly(const char *name, const char *type, void *getter) {
  REALproperty p{};
  p.name = name;
  p.type = type;
  p.getter = getter;
  return p;
}

REALmethodDefinition method(const char *declaration, void *function) {
  REALmethodDefinition m{};
  m.function = function;
  m.declaration = declaration;
  return m;
}

}  // namespace

void *getTrueFolderItemFunction() {
  return reinterpret_cast<void *>(&getTrueFolderItem);
}

void installFolderItemClass(State &s) {
  // The constructors' exception: a RuntimeException, with its data after the host's own.
  auto format = std::make_unique<HostClass>();
  format->name = kFormatException;
  format->kind = ClassKind::Builtin;
  format->superName = "RuntimeException";
  format->super = findClass(s, "RuntimeException");
  if (!format->super) fatal("%s needs the host class RuntimeException", kFormatException);
  format->dataOffset = format->super->instanceSize();
  s.byName.emplace(lowerCase(format->name), format.get());
  s.classes.push_back(std::move(format));

  auto cls = std::make_unique<HostClass>();
  cls->name = kFolderItemClass;
  cls->kind = ClassKind::Builtin;
  cls->ownDataSize = 16;
  cls->dataOffset = static_cast<int64_t>(kREALobjectDataOffset);
  cls->finalize = &finalizeItem;
  cls->builtinProperties = {
      readOnly("NativePath", "String", reinterpret_cast<void *>(&nativePathGetter)),
      readOnly("URLPath", "String", reinterpret_cast<void *>(&urlPathGetter)),
      readOnly("Name", "String", reinterpret_cast<void *>(&nameGetter)),
      readOnly("Exists", "Boolean", reinterpret_cast<void *>(&existsGetter)),
      readOnly("IsFolder", "Boolean", reinterpret_cast<void *>(&isFolderGetter)),
      readOnly("Parent", "FolderItem", reinterpret_cast<void *>(&parentGetter)),
  };
  cls->builtinMethods = {
      method("Constructor(path As String, pathMode As FolderItem.PathModes, followAlias As "
             "Boolean)",
             reinterpret_cast<void *>(&constructWithAlias)),
      method("Constructor(path As String, pathMode As Integer = 0)",
             reinterpret_cast<void *>(&constructWithMode)),
      method("Child(name As String) As FolderItem", reinterpret_cast<void *>(&childItem)),
      method("TrueItem(Index As Integer) As FolderItem", reinterpret_cast<void *>(&trueItem)),
  };
  gFolderItem = cls.get();
  s.byName.emplace(lowerCase(cls->name), cls.get());
  s.classes.push_back(std::move(cls));
}

}  // namespace xhost::detail

namespace xhost {

Object newFolderItem(std::string_view path, int64_t pathMode) {
  Object item = Host::get().newObject("FolderItem");
  String text(path);
  detail::CallScope scope;
  detail::constructWithMode(item.get(), text.get(), pathMode);
  scope.raisePending();
  return item;
}

std::string folderItemPath(const Object &item) {
  if (!item) throw CallError("folderItemPath of nil");
  detail::State &s = detail::state();
  std::lock_guard guard(s.lock);
  std::string *path = detail::pathOfItem(item.get(), "folderItemPath");
  if (!path)
    throw CallError("folderItemPath of a " + item.className() + ", which is no FolderItem");
  return *path;
}

}  // namespace xhost

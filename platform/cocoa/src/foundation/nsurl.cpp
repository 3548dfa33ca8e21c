// nsurl.cpp: NSURL and CFURL (the same objects, of class NSURL as on the real platform). A URL
// is its string as given (already escaped) and, for a relative URL, a base URL; every part is
// read from the string when asked. File URLs are made from POSIX paths by escaping their UTF-8
// bytes; paths come back by removing the escapes.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

constexpr CFTypeID kCFURLTypeID = 29;

struct URLObject : objc_object {
  id string;          // retained NSString: the URL's own (relative) text
  id base;            // retained NSURL, or nil for an absolute URL
  std::string *text;  // owned: the same text in UTF-8, read by every question asked
};

URLObject *storage(id self) {
  return static_cast<URLObject *>(self);
}
const std::string &text_of(id url) {
  static const std::string kNone;
  const std::string *text = storage(url)->text;
  return text != nullptr ? *text : kNone;
}

id new_url(const std::string &text, id base) {
  static Class url_class = cls("NSURL");
  id url = class_createInstance(url_class, 0);
  storage(url)->string = make_string_utf8(text);
  storage(url)->text = new std::string(text);
  storage(url)->base = objc_retain(base);
  return url;
}

// The parts of a URL string, by the generic syntax: scheme ":" ["//" authority] path
// ["?" query] ["#" fragment]. A scheme is a letter followed by letters, digits, "+", "-", ".".
struct Parts {
  std::string scheme;  // without ':'; empty when there is none
  bool hasAuthority = false;
  std::string authority;
  std::string path;
  std::string tail;  // "?query#fragment", as written
};

Parts parse(const std::string &text) {
  Parts p;
  size_t i = 0;
  if (!text.empty() && isalpha(static_cast<unsigned char>(text[0]))) {
    size_t j = 1;
    while (j < text.size() && (isalnum(static_cast<unsigned char>(text[j])) || text[j] == '+' ||
                               text[j] == '-' || text[j] == '.'))
      ++j;
    if (j < text.size() && text[j] == ':') {
      p.scheme = text.substr(0, j);
      i = j + 1;
    }
  }
  if (text.compare(i, 2, "//") == 0) {
    p.hasAuthority = true;
    size_t end = text.find_first_of("/?#", i + 2);
    if (end == std::string::npos) end = text.size();
    p.authority = text.substr(i + 2, end - i - 2);
    i = end;
  }
  size_t end = text.find_first_of("?#", i);
  if (end == std::string::npos) end = text.size();
  p.path = text.substr(i, end - i);
  p.tail = text.substr(end);
  return p;
}

// Texts are built by appending (GCC 12's Release build misreads prefixing a temporary).
std::string prefix_of(const Parts &p) {
  std::string out;
  if (!p.scheme.empty()) {
    out += p.scheme;
    out += ':';
  }
  if (p.hasAuthority) {
    out += "//";
    out += p.authority;
  }
  return out;
}

// The absolute text: the URL's own text when it has a scheme or no base, else the text merged
// with the base's absolute text (dot segments are kept, as nothing here standardises).
std::string absolute_text(id url) {
  const std::string &own = text_of(url);
  id base = storage(url)->base;
  if (base == nullptr) return own;
  Parts rel = parse(own);
  if (!rel.scheme.empty()) return own;
  std::string baseText = absolute_text(base);
  Parts b = parse(baseText);
  std::string out;
  if (rel.hasAuthority) {
    if (!b.scheme.empty()) {
      out += b.scheme;
      out += ':';
    }
  } else if (own.empty()) {
    return baseText;
  } else if (own[0] == '?' || own[0] == '#') {
    size_t cut = baseText.find(own[0]);
    if (own[0] == '?' && cut == std::string::npos) cut = baseText.find('#');
    out.assign(baseText, 0, cut == std::string::npos ? baseText.size() : cut);
  } else {
    out = prefix_of(b);
    if (own[0] != '/') {
      size_t directory = b.path.rfind('/') + 1;  // 0 when the path has no '/'
      if (directory == 0 && b.hasAuthority) out.push_back('/');
      out.append(b.path, 0, directory);
    }
  }
  out += own;
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Removes the escapes; false for an escape that is not % and two hex digits.
bool unescape(const std::string &in, std::string &out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    if (i + 2 >= in.size()) return false;
    int hi = hex_digit(in[i + 1]), lo = hex_digit(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// The bytes a path keeps in a URL; everything else is escaped as %XX in uppercase hex.
bool kept_in_path(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && c < 0x80 && strchr("!$&'()*+,-./:=@_~", c) != nullptr;
}

std::string escape_path(const std::string &path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (kept_in_path(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A path read back from a URL path: unescaped, valid UTF-8, one trailing '/' dropped unless the
// path is "/". False when the escapes or the bytes are invalid.
bool file_system_path(const std::string &urlPath, std::string &out) {
  if (!unescape(urlPath, out)) return false;
  std::u16string units;
  if (!utf8_to_units(out, units)) return false;
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return true;
}

// What CFURLCreateWithString refuses: control characters, space, " < > \ ^ ` { | }, anything
// above 0x7F, a % not followed by two hex digits, a second '#'.
bool acceptable_url_text(const std::string &text) {
  bool fragment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c >= 0x7F || strchr("\"<>\\^`{|}", c) != nullptr) return false;
    if (c == '%' &&
        (i + 2 >= text.size() || hex_digit(text[i + 1]) < 0 || hex_digit(text[i + 2]) < 0))
      return false;
    if (c == '#') {
      if (fragment) return false;
      fragment = true;
    }
  }
  return true;
}

id url_with_string(const std::string &text, id base) {
  if (!acceptable_url_text(text)) return nullptr;
  return new_url(text, base);
}

// +1 file URL of a POSIX path; nil for an empty path. A relative path gives a relative URL on
// the current directory.
id file_url(const std::string &given, bool isDirectory) {
  if (given.empty()) return nullptr;
  std::string path = given;
  if (path == "/") {
    isDirectory = true;
  } else if (isDirectory) {
    if (path.back() != '/') path += '/';
  } else {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
  }
  if (path[0] == '/') return new_url("file://" + escape_path(path), nullptr);
  char cwd[4096];
  std::string directory = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
  if (directory.back() != '/') directory += '/';
  id base = new_url("file://" + escape_path(directory), nullptr);
  id url = new_url(escape_path(path), base);
  objc_release(base);
  return url;
}

bool is_directory_on_disk(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- Class side.

id class_url_with_string(id, SEL, id string) {
  if (string == nullptr) return nullptr;
  return autorelease(url_with_string(utf8_of(string), nullptr));
}
id class_url_with_string_relative(id, SEL, id string, id base) {
  if (string == nullptr) return nullptr;
  return autorelease(url_with_string(utf8_of(string), base));
}
[[noreturn]] void raise_nil_path() {
  raise(NSInvalidArgumentException, "*** -[NSURL initFileURLWithPath:]: nil string parameter");
}
id class_file_url_directory(id, SEL, id path, BOOL isDirectory) {
  if (path == nullptr) raise_nil_path();
  return autorelease(file_url(utf8_of(path), isDirectory != NO));
}
// Asks the file system: an existing directory gets its trailing '/'.
id class_file_url(id, SEL, id path) {
  if (path == nullptr) raise_nil_path();
  std::string p = utf8_of(path);
  return autorelease(file_url(p, is_directory_on_disk(p)));
}

// ---- Instance side.

id init_file_url(id self, SEL, id path) {
  objc_release(self);
  if (path == nullptr) raise_nil_path();
  std::string p = utf8_of(path);
  return file_url(p, is_directory_on_disk(p));
}
id init_with_string(id self, SEL, id string) {
  objc_release(self);
  return string == nullptr ? nullptr : url_with_string(utf8_of(string), nullptr);
}

id absolute_string(id self, SEL) {
  return autorelease(make_string_utf8(absolute_text(self)));
}
id relative_string(id self, SEL) {
  return storage(self)->string;
}
id base_url(id self, SEL) {
  return storage(self)->base;
}
id absolute_url(id self, SEL) {
  if (storage(self)->base == nullptr) return self;
  return autorelease(new_url(absolute_text(self), nullptr));
}
id scheme_(id self, SEL) {
  Parts p = parse(absolute_text(self));
  return p.scheme.empty() ? nullptr : autorelease(make_string_utf8(p.scheme));
}
id host_(id self, SEL) {
  Parts p = parse(absolute_text(self));
  if (!p.hasAuthority) return nullptr;
  std::string host = p.authority.substr(p.authority.rfind('@') + 1);
  host = host.substr(0, host.find(':'));
  return autorelease(make_string_utf8(host));
}
id path_string(const std::string &urlPath) {
  std::string path;
  if (!file_system_path(urlPath, path)) return nullptr;
  return autorelease(make_string_utf8(path));
}
id path_(id self, SEL) {
  return path_string(parse(absolute_text(self)).path);
}
id relative_path(id self, SEL) {
  return path_string(parse(text_of(self)).path);
}
BOOL is_file_url(id self, SEL) {
  std::string scheme = parse(absolute_text(self)).scheme;
  for (char &c : scheme) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return scheme == "file" ? YES : NO;
}
// The resolved path as a NUL-terminated UTF-8 string that lives as long as the current pool;
// NULL when the path is empty or not a valid path.
const char *file_system_representation(id self, SEL) {
  std::string path;
  if (!file_system_path(parse(absolute_text(self)).path, path) || path.empty()) return nullptr;
  id data = autorelease(make_data(path.c_str(), path.size() + 1));
  return reinterpret_cast<const char *>(CFDataGetBytePtr(reinterpret_cast<CFDataRef>(data)));
}
// The URL's own text, then " -- " and the base's description for a relative URL.
id description_(id self, SEL) {
  std::string text = text_of(self);
  if (id base = storage(self)->base) {
    text += " -- " + utf8_of(cocoa::send<id>(base, sel("description")));
  }
  return autorelease(make_string_utf8(text));
}
BOOL is_equal(id self, SEL, id other) {
  static Class url_class = cls("NSURL");
  if (self == other) return YES;
  if (!is_kind_of(other, url_class) || text_of(self) != text_of(other)) return NO;
  id a = storage(self)->base, b = storage(other)->base;
  if (a == nullptr || b == nullptr) return a == b ? YES : NO;
  return is_equal(a, nullptr, b);
}
NSUInteger hash_(id self, SEL) {
  return cocoa::send<NSUInteger>(storage(self)->string, sel("hash"));
}
void dealloc_(id self, SEL) {
  URLObject *u = storage(self);
  objc_release(u->string);
  delete u->text;
  u->text = nullptr;
  objc_release(u->base);
  u->string = u->base = nullptr;
  cocoa::send_super<void>(self, cls("NSURL"), sel("dealloc"));
}

std::span<const MethodRecord> kClassMethods() {
  static const MethodRecord table[] = {
      {"URLWithString:", imp(class_url_with_string), "@24@0:8@16"},
      {"URLWithString:relativeToURL:", imp(class_url_with_string_relative), "@32@0:8@16@24"},
      {"fileURLWithPath:", imp(class_file_url), "@24@0:8@16"},
      {"fileURLWithPath:isDirectory:", imp(class_file_url_directory), "@28@0:8@16c24"},
  };
  return table;
}

std::span<const MethodRecord> kInstanceMethods() {
  static const MethodRecord table[] = {
      {"initFileURLWithPath:", imp(init_file_url), "@24@0:8@16"},
      {"initWithString:", imp(init_with_string), "@24@0:8@16"},
      {"absoluteString", imp(absolute_string), "@16@0:8"},
      {"relativeString", imp(relative_string), "@16@0:8"},
      {"baseURL", imp(base_url), "@16@0:8"},
      {"absoluteURL", imp(absolute_url), "@16@0:8"},
      {"scheme", imp(scheme_), "@16@0:8"},
      {"host", imp(host_), "@16@0:8"},
      {"path", imp(path_), "@16@0:8"},
      {"relativePath", imp(relative_path), "@16@0:8"},
      {"isFileURL", imp(is_file_url), "c16@0:8"},
      {"fileSystemRepresentation", imp(file_system_representation), "r*16@0:8"},
      {"description", imp(description_), "@16@0:8"},
      {"isEqual:", imp(is_equal), "c24@0:8@16"},
      {"hash", imp(hash_), "Q16@0:8"},
      {"copyWithZone:", imp(copy_of_immutable), "@24@0:8^{_NSZone=}16"},
      {"dealloc", imp(dealloc_), "v16@0:8"},
  };
  return table;
}

id as_object(CFTypeRef cf) {
  return const_cast<id>(static_cast<const objc_object *>(cf));
}

}  // namespace

void register_urls() {
  register_class({"NSURL", "NSObject", "Foundation", sizeof(URLObject), kCFURLTypeID,
                  kInstanceMethods(), kClassMethods()});
}

}  // namespace cocoa::fn

extern "C" {

CFTypeID CFURLGetTypeID(void) {
  return cocoa::fn::kCFURLTypeID;
}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef string, CFURLRef base) {
  if (string == nullptr) return nullptr;
  cocoa::rt::ensure_bootstrap();
  return reinterpret_cast<CFURLRef>(cocoa::fn::url_with_string(
      cocoa::fn::utf8_of(cocoa::fn::as_object(string)), cocoa::fn::as_object(base)));
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath,
                                       CFURLPathStyle pathStyle, Boolean isDirectory) {
  if (filePath == nullptr || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  cocoa::rt::ensure_bootstrap();
  return reinterpret_cast<CFURLRef>(
      cocoa::fn::file_url(cocoa::fn::utf8_of(cocoa::fn::as_object(filePath)), isDirectory != 0));
}

CFStringRef CFURLGetString(CFURLRef url) {
  if (url == nullptr) cocoa::rt::fatal("CFURLGetString() called with NULL");
  return reinterpret_cast<CFStringRef>(cocoa::fn::storage(cocoa::fn::as_object(url))->string);
}

CFURLRef CFURLGetBaseURL(CFURLRef url) {
  if (url == nullptr) cocoa::rt::fatal("CFURLGetBaseURL() called with NULL");
  return reinterpret_cast<CFURLRef>(cocoa::fn::storage(cocoa::fn::as_object(url))->base);
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL) {
  if (relativeURL == nullptr) cocoa::rt::fatal("CFURLCopyAbsoluteURL() called with NULL");
  id url = cocoa::fn::as_object(relativeURL);
  if (cocoa::fn::storage(url)->base == nullptr) return reinterpret_cast<CFURLRef>(objc_retain(url));
  return reinterpret_cast<CFURLRef>(cocoa::fn::new_url(cocoa::fn::absolute_text(url), nullptr));
}

// The URL's own path (not resolved against a base), unescaped, one trailing '/' dropped; NULL
// for invalid escapes or bytes that are no UTF-8, and for a style other than POSIX. The scheme
// is not looked at.
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle) {
  if (url == nullptr) cocoa::rt::fatal("CFURLCopyFileSystemPath() called with NULL");
  if (pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  std::string path;
  std::string own = cocoa::fn::text_of(cocoa::fn::as_object(url));
  if (!cocoa::fn::file_system_path(cocoa::fn::parse(own).path, path)) return nullptr;
  return reinterpret_cast<CFStringRef>(cocoa::fn::make_string_utf8(path));
}

}  // extern "C"

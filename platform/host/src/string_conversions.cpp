// string_conversions.cpp: host strings in every encoding the host knows: retagging, conversion,
// string-data records, the byte view with LenB, and Core Foundation strings made from them.
//
// Text goes through libcocoa's encoding tables (cocoa::enc), so the host and the stand-in Core
// Foundation agree on every byte. The host reads its strings as Core Foundation reads bytes
// without an external representation: UTF-16 (0x0100) in host order, a byte-order mark kept as
// U+FEFF; UTF-32 (0x0C000100) by its mark, big-endian without one, and the host writes it with a
// host-order mark so that it reads back. Raw bytes (0xFFFF) have no text: converting to them
// keeps the bytes, converting from them keeps the bytes when they are valid in the new encoding.
// Converting to the string's own code keeps the bytes too, when they are text in it.
#include <cstring>
#include <unordered_map>

#include "cocoa/corefoundation.h"
#include "cocoa/encodings.h"
#include "internal.h"
#include "string_text.h"

namespace xhost::detail {
namespace {

// The storage of every record REALGetStringData filled and REALDisposeStringData has not yet
// taken back, by the data pointer the record carries. Guarded by the state lock.
struct HeldData {
  std::string bytes;  // the converted bytes, then four NULs (a terminator for any unit width)
  uint32_t encoding = 0;
};
std::unordered_map<const void *, std::unique_ptr<HeldData>> &heldRecords() {
  static auto *held = new std::unordered_map<const void *, std::unique_ptr<HeldData>>;
  return *held;
}

constexpr const char *kLenBDeclaration = "LenB( s as string ) as integer";
constexpr const char *kVarTypeDeclaration = "VarType(value As Variant) As Integer";
constexpr const char *kGetTrueFolderItemDeclaration =
    "GetTrueFolderItem(path As String, pathMode As Integer) As FolderItem";

// The bytes of a live string; nil is the empty string. A live
// string's bytes never change and the caller's reference keeps them, so they are read in place.
std::string_view stringBytes(REALstring str, const char *what, uint32_t *encoding) {
  if (!str) {
    *encoding = kEncodingRawBytes;
    return {};
  }
  StrRec &r = liveString(str, what);
  *encoding = r.encoding;
  return r.bytes;
}

RBInteger hostLenB(REALstring str) {
  if (!str) return 0;
  return static_cast<RBInteger>(liveString(str, "LenB").bytes.size());
}

// A CF string of the host string's text for the plugin, which owns it; nil when the host is set
// up to supply none, for raw bytes, and for bytes that are not text in their encoding.
const void *copyCFString(REALstring str, const char *what) {
  if (!str || !state().config.supplyCFStrings) return nullptr;
  uint32_t encoding = 0;
  std::string_view bytes = stringBytes(str, what, &encoding);
  if (encoding == kEncodingRawBytes) return nullptr;
  // The host reads its bytes as CFStringCreateWithBytes does without an external
  // representation (decodeHostBytes), so the text is decoded straight into the new CF string.
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(bytes.data()),
                                 static_cast<CFIndex>(bytes.size()), encoding, false);
}

}  // namespace

std::optional<std::u16string> decodeHostBytes(std::string_view bytes, uint32_t encoding) {
  if (encoding == kEncodingRawBytes) return std::nullopt;
  return cocoa::enc::decode(bytes.data(), bytes.size(), encoding, false);
}

std::optional<std::string> encodeHostText(std::u16string_view text, uint32_t encoding) {
  if (encoding == kEncodingRawBytes) return std::nullopt;
  return cocoa::enc::encode(text, encoding, 0, encoding == kEncodingUTF32);
}

std::optional<std::string> convertHostBytes(std::string_view bytes, uint32_t from, uint32_t to) {
  if (to == kEncodingRawBytes) return std::string(bytes);
  // Within one code (and from raw bytes) the bytes stay as they are, if they are text there.
  // A code the tables do not know can only be copied to itself.
  if (from == to || from == kEncodingRawBytes) {
    if (from == to && !cocoa::enc::isAvailable(to)) return std::string(bytes);
    if (!decodeHostBytes(bytes, to)) return std::nullopt;
    return std::string(bytes);
  }
  std::optional<std::u16string> text = decodeHostBytes(bytes, from);
  if (!text) return std::nullopt;
  return encodeHostText(*text, to);
}

int64_t heldStringData() {
  State &s = state();
  std::lock_guard guard(s.lock);
  return static_cast<int64_t>(heldRecords().size());
}

// Retags the bytes without converting them; the plugin tags strings it built without encoding.
void impl_REALSetStringEncoding(REALstring str, uint32_t encoding) {
  if (!str) return;
  liveString(str, "REALSetStringEncoding").encoding = encoding;
}

bool isEmptyText(std::string_view bytes, uint32_t encoding) {
  if (bytes.empty()) return true;
  // Only a byte-order mark, four bytes at most, can be bytes without a character.
  if (bytes.size() > 4 || encoding == kEncodingRawBytes) return false;
  std::optional<std::u16string> text = decodeHostBytes(bytes, encoding);
  return text && text->empty();
}

bool isEmptyText(REALstring str, const char *what) {
  uint32_t encoding = 0;
  std::string_view bytes = stringBytes(str, what, &encoding);
  return isEmptyText(bytes, encoding);
}

// A new string (the caller's reference) of the same text in another encoding; nil for nil, for
// the empty text (the host's empty string, also where the new encoding would carry a mark), and
// when the bytes are not text in their encoding or the text has no form in the new one.
REALstring impl_REALConvertString(REALstring str, uint32_t encoding) {
  if (!str) return nullptr;
  uint32_t from = 0;
  std::string_view bytes = stringBytes(str, "REALConvertString", &from);
  std::optional<std::string> converted = convertHostBytes(bytes, from, encoding);
  if (!converted || isEmptyText(*converted, encoding)) return nullptr;
  return buildString(converted->data(), converted->size(), encoding);
}

// Fills the caller's record with the text in the encoding: data (NUL-terminated, the NULs not
// counted), byte length and encoding. The host keeps the bytes until REALDisposeStringData.
// False, with the record cleared, when the conversion fails. Nil converts as the empty string.
RBBoolean impl_REALGetStringData(REALstring str, uint32_t encoding, REALstringData *record) {
  if (!record) return 0;
  std::memset(record, 0, sizeof *record);
  uint32_t from = 0;
  std::string_view bytes = stringBytes(str, "REALGetStringData", &from);
  std::optional<std::string> converted =
      str ? convertHostBytes(bytes, from, encoding) : std::optional<std::string>(std::string());
  if (!converted) return 0;
  auto held = std::make_unique<HeldData>();
  held->bytes = std::move(*converted);
  const size_t length = held->bytes.size();
  held->bytes.append(4, '\0');
  held->encoding = encoding;
  record->data = held->bytes.data();
  record->length = static_cast<int64_t>(length);
  record->encoding = encoding;
  State &s = state();
  std::lock_guard guard(s.lock);
  heldRecords().emplace(record->data, std::move(held));
  return 1;
}

// Takes back a record's storage. A record the host does not hold (disposed twice, never
// filled, or filled by a failed call) ends the run, as a string released once too often does.
void impl_REALDisposeStringData(REALstringData *record) {
  if (!record) return;
  State &s = state();
  std::lock_guard guard(s.lock);
  auto it = heldRecords().find(record->data);
  if (!record->data || it == heldRecords().end())
    fatal(
        "REALDisposeStringData of a record at %p that holds no string data (data %p): disposed "
        "twice, or never filled by REALGetStringData",
        static_cast<void *>(record), record->data);
  heldRecords().erase(it);
  std::memset(record, 0, sizeof *record);
}

// The string's own bytes, NUL-terminated; valid while the string lives. Null for nil.
const char *impl_REALGetStringContents(REALstring str) {
  if (!str) return nullptr;
  return liveString(str, "REALGetStringContents").bytes.data();
}

// The host's framework methods by declaration. Only the global module (a null module name) has
// any here: LenB, VarType (variants.cpp) and GetTrueFolderItem (folder_items.cpp), each unless
// the configuration withholds it by name.
void *impl_REALLoadFrameworkMethod(const char *moduleName, const char *declaration) {
  if (moduleName || !declaration) return nullptr;
  Declaration asked = parseDeclaration(declaration);
  if (!asked.error.empty()) return nullptr;
  struct GlobalRow {
    Declaration declaration;
    void *function;
  };
  static const GlobalRow kGlobals[] = {
      {parseDeclaration(kLenBDeclaration), reinterpret_cast<void *>(&hostLenB)},
      {parseDeclaration(kVarTypeDeclaration), reinterpret_cast<void *>(&variantTypeCode)},
      {parseDeclaration(kGetTrueFolderItemDeclaration), getTrueFolderItemFunction()},
  };
  for (const GlobalRow &row : kGlobals) {
    if (!sameMember(asked, row.declaration) ||
        !equalsNoCase(asked.resultType, row.declaration.resultType))
      continue;
    State &s = state();
    std::lock_guard guard(s.lock);
    for (const std::string &name : s.config.withheldGlobalMethods)
      if (equalsNoCase(name, row.declaration.name)) return nullptr;
    return row.function;
  }
  return nullptr;
}

// Both entries answer a new CF string (+1); the second argument is not used by this host.
const void *impl_REALCopyStringCFString(REALstring str, uint32_t) {
  return copyCFString(str, "REALCopyStringCFString");
}
const void *impl_REALGetStringCFString(REALstring str, uint32_t) {
  return copyCFString(str, "REALGetStringCFString");
}

}  // namespace xhost::detail

namespace xhost {

int64_t Host::heldStringData() const {
  return detail::heldStringData();
}

}  // namespace xhost

namespace xhost {

String String::fromText(std::string_view utf8, uint32_t encoding) {
  std::optional<std::string> bytes = detail::convertHostBytes(utf8, kEncodingUTF8, encoding);
  if (!bytes || !detail::decodeHostBytes(utf8, kEncodingUTF8)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", encoding);
    throw CallError("xhost::String::fromText: the text cannot be put in encoding " +
                    std::string(code));
  }
  if (utf8.empty()) return String();  // the host's empty string
  return String(*bytes, encoding);
}

std::optional<std::string> String::text(uint32_t encoding) const {
  if (!string_) return std::string();
  uint32_t from = 0;
  std::string_view bytes = detail::stringBytes(string_, "text", &from);
  return detail::convertHostBytes(bytes, from, encoding);
}

}  // namespace xhost

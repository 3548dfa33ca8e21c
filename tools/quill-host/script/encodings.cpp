// encodings.cpp: the encodings table and ICU conversions.
#include "script/encodings.h"

#include <unicode/ucnv.h>

#include <memory>
#include <vector>

#include "script/types.h"
#include "xhost/handles.h"

namespace qh::script {
namespace {

// UTF16 without a byte order is the host's byte order (little-endian here), a mark kept as
// U+FEFF. UTF32 is read as the host and Core Foundation read it: a leading mark chooses the order
// and is dropped, no mark means big-endian (ICU's "UTF-32" reads exactly so); it is written as
// the host writes it, a host-order mark and then little-endian units, so that it reads back.
const EncodingInfo kEncodings[] = {
    {"UTF8", xhost::kEncodingUTF8, "UTF-8", "UTF-8"},
    {"ASCII", xhost::kEncodingASCII, "US-ASCII", "US-ASCII"},
    {"ISOLatin1", xhost::kEncodingISOLatin1, "ISO-8859-1", "ISO-8859-1"},
    {"WindowsLatin1", xhost::kEncodingWindowsLatin1, "windows-1252", "windows-1252"},
    {"MacRoman", xhost::kEncodingMacRoman, "macintosh", "macintosh"},
    {"UTF16", xhost::kEncodingUTF16, "UTF-16LE", "UTF-16"},
    {"UTF16BE", xhost::kEncodingUTF16BE, "UTF-16BE", "UTF-16BE"},
    {"UTF16LE", xhost::kEncodingUTF16LE, "UTF-16LE", "UTF-16LE"},
    {"UTF32", xhost::kEncodingUTF32, "UTF-32", "UTF-32"},
    {"UTF32BE", xhost::kEncodingUTF32BE, "UTF-32BE", "UTF-32BE"},
    {"UTF32LE", xhost::kEncodingUTF32LE, "UTF-32LE", "UTF-32LE"},
};

struct ConverterCloser {
  void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter open(const char *name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  // Invalid input is an error, not a substitution: ConvertEncoding of bytes that are not text in
  // the source encoding answers nothing rather than question marks.
  ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  return U_SUCCESS(status) ? std::move(c) : nullptr;
}

}  // namespace

const EncodingInfo *encodingByName(std::string_view name) {
  for (const EncodingInfo &e : kEncodings)
    if (equalsNoCase(name, e.name)) return &e;
  return nullptr;
}

const EncodingInfo *encodingByCode(uint32_t code) {
  for (const EncodingInfo &e : kEncodings)
    if (e.code == code) return &e;
  return nullptr;
}

bool convertBytes(std::string_view in, uint32_t from, uint32_t to, std::string &out) {
  const EncodingInfo *src = encodingByCode(from), *dst = encodingByCode(to);
  if (!src || !dst) return false;
  if (from == to) {
    out.assign(in);
    return true;
  }
  out.clear();
  if (in.empty()) return true;
  bool markedUtf32 = to == xhost::kEncodingUTF32;
  Converter a = open(src->icuName), b = open(markedUtf32 ? "UTF-32LE" : dst->icuName);
  if (!a || !b) return false;
  UErrorCode status = U_ZERO_ERROR;
  int32_t units =
      ucnv_toUChars(a.get(), nullptr, 0, in.data(), static_cast<int32_t>(in.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  std::vector<UChar> text(static_cast<size_t>(units) + 1);
  status = U_ZERO_ERROR;
  ucnv_toUChars(a.get(), text.data(), units + 1, in.data(), static_cast<int32_t>(in.size()),
                &status);
  if (U_FAILURE(status)) return false;
  status = U_ZERO_ERROR;
  int32_t bytes = ucnv_fromUChars(b.get(), nullptr, 0, text.data(), units, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  std::vector<char> buf(static_cast<size_t>(bytes) + 4);
  status = U_ZERO_ERROR;
  ucnv_fromUChars(b.get(), buf.data(), static_cast<int32_t>(buf.size()), text.data(), units,
                  &status);
  if (U_FAILURE(status)) return false;
  out.assign(markedUtf32 ? std::string_view("\xFF\xFE\0\0", 4) : std::string_view());
  out.append(buf.data(), static_cast<size_t>(bytes));
  return true;
}

std::string textAsUtf8(std::string_view bytes, uint32_t encoding) {
  std::string out;
  if (encoding == xhost::kEncodingUTF8 || encoding == xhost::kEncodingASCII)
    return std::string(bytes);
  if (encodingByCode(encoding) && convertBytes(bytes, encoding, xhost::kEncodingUTF8, out))
    return out;
  convertBytes(bytes, xhost::kEncodingISOLatin1, xhost::kEncodingUTF8, out);
  return out;
}

int64_t countCharacters(std::string_view utf8) {
  int64_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace qh::script

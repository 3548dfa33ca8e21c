// encodings.h: the text encodings a script names (Encodings.UTF8, ...) and conversions between
// them, for DefineEncoding, ConvertEncoding, Length and the character functions. The codes are
// the host's (Core Foundation's); conversions go through ICU converters.
#ifndef QUILL_HOST_SCRIPT_ENCODINGS_H
#define QUILL_HOST_SCRIPT_ENCODINGS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace qh::script {

struct EncodingInfo {
  const char *name;          // the member of Encodings: "UTF8"
  uint32_t code;             // the host's code
  const char *icuName;       // the converter
  const char *internetName;  // what TextEncoding.InternetName answers
};

const EncodingInfo *encodingByName(std::string_view name);  // nullptr when unknown
const EncodingInfo *encodingByCode(uint32_t code);          // nullptr for raw bytes / unknown

// Converts bytes from one encoding to another; false when either is unknown or the bytes are
// not valid in the source encoding.
bool convertBytes(std::string_view in, uint32_t from, uint32_t to, std::string &out);

// The text as UTF-8. Bytes without a known encoding are taken one byte per character (as
// Latin-1), so that Length and the character functions still count something sensible.
std::string textAsUtf8(std::string_view bytes, uint32_t encoding);

// Characters (code points) in UTF-8 text.
int64_t countCharacters(std::string_view utf8);

}  // namespace qh::script

#endif  // QUILL_HOST_SCRIPT_ENCODINGS_H

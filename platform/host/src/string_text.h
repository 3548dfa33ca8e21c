// string_text.h: a host string's text through Core Foundation's encoding tables, shared by the
// string entry points, the CF strings the host hands out and the C++ API.
#ifndef XHOST_SRC_STRING_TEXT_H
#define XHOST_SRC_STRING_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rb_abi.h"

namespace xhost::detail {

// The UTF-16 text that bytes in a host encoding stand for; nullopt when the code is unknown or
// unavailable here, or the bytes are not valid in it. Raw bytes (0xFFFF) have no text.
std::optional<std::u16string> decodeHostBytes(std::string_view bytes, uint32_t encoding);
// The bytes of text in a host encoding; nullopt when a character has no form in it, or the
// code is unknown, unavailable or raw bytes.
std::optional<std::string> encodeHostText(std::u16string_view text, uint32_t encoding);
// Bytes in one host encoding converted to another, as REALConvertString converts them.
std::optional<std::string> convertHostBytes(std::string_view bytes, uint32_t from, uint32_t to);

// Whether bytes in a host encoding hold no character: none at all, or only a byte-order mark.
// Such a string is the empty text, which the host hands out as nil.
bool isEmptyText(std::string_view bytes, uint32_t encoding);
// The same for a host string: nil, or a live string whose bytes hold no character.
bool isEmptyText(REALstring str, const char *what);

// String-data records handed out by REALGetStringData and not yet disposed.
int64_t heldStringData();

}  // namespace xhost::detail

#endif  // XHOST_SRC_STRING_TEXT_H

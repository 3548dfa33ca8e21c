// encodings.h: Core Foundation string encodings, as pure functions over ICU.
//
// The stand-in's own interface, shared by libcocoa's CFString and the simulated host's strings
// so that both convert with the same tables. Plugin code never includes this: it reaches the same
// behaviour through CFStringCreateWithBytes, CFStringGetBytes and CFStringGetCString.
//
// All functions are safe to call from any thread: ICU converters are kept one set per thread.
// docs/string-encodings.md gives the table and the choices made where the documented behaviour
// of the real platform leaves one.
#ifndef COCOA_ENCODINGS_H
#define COCOA_ENCODINGS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cocoa::enc {

inline constexpr uint32_t kInvalidEncoding = 0xFFFFFFFFu;  // kCFStringEncodingInvalidId

// One encoding of Core Foundation's built-in set or of its extended set.
struct EncodingRow {
  uint32_t code;            // the CFStringEncoding value
  const char *cfName;       // "kCFStringEncodingMacRoman"
  const char *icuName;      // the converter CF's own lookup yields; nullptr when it has none
  const char *icuFallback;  // the alias tried when icuName does not open; nullptr when none
  bool builtIn;             // part of the built-in set rather than the extended set
};

// Every row, the built-in set first, in a fixed order.
std::span<const EncodingRow> encodingTable();
// The row of an encoding; nullptr for a code outside both sets.
const EncodingRow *findEncoding(uint32_t cfEncoding);
bool isKnown(uint32_t cfEncoding);
// "kCFStringEncodingUTF8"; nullptr for an unknown code.
const char *cfName(uint32_t cfEncoding);
// The ICU converter name CF's lookup yields for the encoding, whether or not this machine's ICU
// data has it; nullptr when there is none.
const char *icuConverterName(uint32_t cfEncoding);
// The converter name that opens here (the row's name, else its fallback), found with ucnv_open
// once per process; nullptr when neither opens or the row has none.
const char *openedConverterName(uint32_t cfEncoding);
bool icuHasConverter(uint32_t cfEncoding);
// Whether decode and encode can convert the encoding here: through the stand-in's own tables
// (Mac Roman, the Latin-1 family, ASCII, the Unicode forms, NonLossyASCII) or an ICU converter.
bool isAvailable(uint32_t cfEncoding);

// CFStringCreateWithBytes: the UTF-16 string that n bytes in an encoding stand for. nullopt for
// an encoding that is unknown or unavailable here, and for bytes that are not valid in it.
// isExternalRepresentation only matters for the UTF-16 form (a leading byte-order mark decides
// the byte order and is removed; without one the bytes are big-endian). Otherwise UTF-16 is host
// order and a mark stays as U+FEFF; UTF-32 always reads a mark. NUL bytes are characters.
std::optional<std::u16string> decode(const void *bytes, size_t n, uint32_t cfEncoding,
                                     bool isExternalRepresentation);

// The most UTF-16 units n bytes can decode to, for the encodings decoded by the stand-in's own
// tables and Unicode forms (all but NonLossyASCII and the ICU converters): what decodeInto needs
// room for. nullopt for the others, which only decode converts.
std::optional<size_t> decodedCapacity(uint32_t cfEncoding, size_t n);
// decode into `out`, which has room for decodedCapacity(cfEncoding, n) units (and nothing past
// the units written is kept): the count of units written, or nullopt as decode answers it, and
// for an encoding without a capacity.
std::optional<size_t> decodeInto(const void *bytes, size_t n, uint32_t cfEncoding,
                                 bool isExternalRepresentation, char16_t *out);

enum class EncodeStop : uint8_t {
  Complete,       // every unit of the range was converted
  Unconvertible,  // lossByte 0 and a character the encoding cannot represent came next
  BufferFull,     // the next character would not fit in maxBufLen
  Unavailable,    // unknown encoding, or no converter for it here
};

struct EncodeResult {
  size_t unitsConverted;  // UTF-16 units of the range consumed (CFStringGetBytes' result)
  size_t bytesUsed;       // bytes written, or needed when there is no buffer (*usedBufLen)
  EncodeStop stop;
};

// CFStringGetBytes over `units` (the caller's range). lossByte 0 stops at the first character
// the encoding cannot represent; any other value stands in for each such character (one byte
// per character, a surrogate pair being one). isExternalRepresentation prepends a host-order
// byte-order mark for UTF-16 and UTF-32 (not their BE/LE forms, not UTF-8). With a null buffer
// nothing is written, maxBufLen is ignored and bytesUsed is what the whole range needs. No NUL
// is ever appended.
EncodeResult encodeInto(std::u16string_view units, uint32_t cfEncoding, uint8_t lossByte,
                        bool isExternalRepresentation, void *buffer, size_t maxBufLen);

// The whole string in the encoding: nullopt for an unknown or unavailable encoding, and, when
// lossByte is 0, for a string holding a character the encoding cannot represent (what makes
// CFStringGetCString answer false).
std::optional<std::string> encode(std::u16string_view units, uint32_t cfEncoding, uint8_t lossByte,
                                  bool isExternalRepresentation);

// Every printable character (all but controls, surrogates and unassigned code points) that the
// encoding converts both ways unchanged, in code point order: from the stand-in's own tables, or
// what the ICU converter lists as its round-trip set (ucnv_getUnicodeSet) and converts both ways
// one character at a time. nullopt when unavailable here or when ICU cannot list the set.
std::optional<std::u16string> printableRepertoire(uint32_t cfEncoding);

// The bytes through the row's ICU converter alone, never through the stand-in's own tables:
// what ICU itself makes of them, to hold the built-in tables against. nullopt when the row has
// no converter that opens here, or the bytes are invalid for it.
std::optional<std::u16string> decodeThroughICU(const void *bytes, size_t n, uint32_t cfEncoding);

// NSStringEncoding <-> CFStringEncoding (CFStringConvertNSStringEncodingToEncoding and back).
uint32_t fromNSStringEncoding(uint64_t nsEncoding);
uint64_t toNSStringEncoding(uint32_t cfEncoding);

}  // namespace cocoa::enc

#endif  // COCOA_ENCODINGS_H

// codec.cpp: decode and encode as CFStringCreateWithBytes and CFStringGetBytes see them, each
// encoding sent to its own path.
#include <cstring>

#include "encoding/encoding_internal.h"

namespace cocoa::enc {

using detail::Impl;

// Upper bound on the UTF-16 units that n bytes can decode to, for sizing the buffer given to
// decodeInto. An empty answer means the encoding has no such bound here, and those are the
// encodings decodeInto refuses for non-empty input.
std::optional<size_t> decodedCapacity(uint32_t cfEncoding, size_t n) {
  switch (detail::implFor(cfEncoding)) {
    case Impl::MacRoman:
    case Impl::WindowsLatin1:
    case Impl::Latin1:
    case Impl::ASCII:
    // A four-byte sequence becomes a surrogate pair, two units, and shorter sequences become one.
    case Impl::UTF8:  // never more units than bytes
      return n;
    case Impl::UTF16:
    case Impl::UTF16BE:
    case Impl::UTF16LE:
    case Impl::UTF32:  // a pair for each four bytes at most
    case Impl::UTF32BE:
    case Impl::UTF32LE:
      return n / 2;
    default:
      return std::nullopt;
  }
}

// Decodes into a buffer the caller has already sized: no capacity is passed, so out must have room
// for decodedCapacity(cfEncoding, n) units. Answers the units written, or nullopt on failure.
// isExternalRepresentation matters only to the Unicode forms.
std::optional<size_t> decodeInto(const void *bytes, size_t n, uint32_t cfEncoding,
                                 bool isExternalRepresentation, char16_t *out) {
  const Impl impl = detail::implFor(cfEncoding);
  // Tested before bytes, so a null pointer with zero length is valid and gives 0 units.
  if (n == 0) return 0;
  if (bytes == nullptr) return std::nullopt;
  const auto *p = static_cast<const uint8_t *>(bytes);
  switch (impl) {
    case Impl::MacRoman:
    case Impl::WindowsLatin1:
    case Impl::Latin1:
    case Impl::ASCII:
      if (!detail::decodeSingleByte(impl, p, n, out)) return std::nullopt;
      // One byte gives exactly one unit here, so the count needs no out parameter.
      return n;
    case Impl::NonLossyASCII:
    case Impl::ICU:
    case Impl::None:
      return std::nullopt;
    default: {
      size_t units = 0;
      if (!detail::decodeUnicode(impl, p, n, isExternalRepresentation, out, &units))
        return std::nullopt;
      return units;
    }
  }
}

// Decodes into a new string, and also takes the NonLossyASCII and ICU encodings that decodeInto
// turns down.
std::optional<std::u16string> decode(const void *bytes, size_t n, uint32_t cfEncoding,
                                     bool isExternalRepresentation) {
  const Impl impl = detail::implFor(cfEncoding);
  // Comes before the empty-input test, so an unavailable encoding fails even for zero bytes.
  if (impl == Impl::None) return std::nullopt;
  std::u16string out;
  if (n == 0) return out;
  if (bytes == nullptr) return std::nullopt;
  const auto *p = static_cast<const uint8_t *>(bytes);
  if (impl == Impl::NonLossyASCII) {
    if (!detail::decodeNonLossy(p, n, out)) return std::nullopt;
    return out;
  }
  if (impl == Impl::ICU) {
    // Impl::ICU covers many encodings; the row index tells the converter which one is meant.
    if (!detail::decodeICU(detail::rowIndex(cfEncoding), p, n, out)) return std::nullopt;
    return out;
  }
  // The dereference relies on the returns above: None, NonLossyASCII and ICU, which have no
  // capacity, never get here.
  out.resize(*decodedCapacity(cfEncoding, n));
  std::optional<size_t> units = decodeInto(p, n, cfEncoding, isExternalRepresentation, out.data());
  if (!units) return std::nullopt;
  // Cuts the upper bound to the real length: "a" and a euro sign in UTF-8 are 4 bytes, so 4 units
  // are reserved and 2 kept.
  out.resize(*units);
  return out;
}

EncodeResult encodeInto(std::u16string_view units, uint32_t cfEncoding, uint8_t lossByte,
                        bool isExternalRepresentation, void *buffer, size_t maxBufLen) {
  const Impl impl = detail::implFor(cfEncoding);
  auto *out = static_cast<uint8_t *>(buffer);
  switch (impl) {
    case Impl::MacRoman:
    case Impl::WindowsLatin1:
    case Impl::Latin1:
    case Impl::ASCII:
      return detail::encodeSingleByte(impl, units, lossByte, out, maxBufLen);
    case Impl::NonLossyASCII:
      return detail::encodeNonLossy(units, out, maxBufLen);
    case Impl::ICU:
      return detail::encodeICU(detail::rowIndex(cfEncoding), units, lossByte, out, maxBufLen);
    case Impl::None:
      return {0, 0, EncodeStop::Unavailable};
    default:
      return detail::encodeUnicode(impl, units, lossByte, isExternalRepresentation, out, maxBufLen);
  }
}

// All or nothing: unlike encodeInto, which reports how far it got, any stop short of Complete
// discards the output.
std::optional<std::string> encode(std::u16string_view units, uint32_t cfEncoding, uint8_t lossByte,
                                  bool isExternalRepresentation) {
  const Impl impl = detail::implFor(cfEncoding);
  std::string out;
  // ICU output has no bound worked out here, so that path fills the string itself.
  if (impl == Impl::ICU) {
    EncodeResult r = detail::encodeICUString(detail::rowIndex(cfEncoding), units, lossByte, out);
    if (r.stop != EncodeStop::Complete) return std::nullopt;
    return out;
  }
  // The most bytes a UTF-16 unit can become in each encoding, a mark included.
  const size_t n = units.size();
  size_t most = 0;
  switch (impl) {
    case Impl::None:
      return std::nullopt;
    case Impl::UTF8:
      // A surrogate pair takes 4 bytes for its two units, so 3 per unit covers it as well.
      most = 3 * n;
      break;
    case Impl::UTF16:
    case Impl::UTF16BE:
    case Impl::UTF16LE:
      most = 2 * n + 2;
      break;
    case Impl::UTF32:
    case Impl::UTF32BE:
    case Impl::UTF32LE:
      most = 4 * n + 4;
      break;
    case Impl::NonLossyASCII:
      most = 6 * n;
      break;
    default:
      most = n;
      break;
  }
  out.resize(most);
  EncodeResult r =
      encodeInto(units, cfEncoding, lossByte, isExternalRepresentation, out.data(), out.size());
  if (r.stop != EncodeStop::Complete) return std::nullopt;
  // For "a" and a euro sign in UTF-8, 6 bytes were reserved and 4 are kept.
  out.resize(r.bytesUsed);
  return out;
}

std::optional<std::u16string> printableRepertoire(uint32_t cfEncoding) {
  const Impl impl = detail::implFor(cfEncoding);
  std::u16string chars;
  switch (impl) {
    case Impl::None:
      return std::nullopt;
    case Impl::MacRoman:
    case Impl::WindowsLatin1:
    case Impl::Latin1:
    case Impl::ASCII:
      return detail::singleByteRepertoire(impl);
    case Impl::ICU:
      if (!detail::icuRepertoire(detail::rowIndex(cfEncoding), chars)) return std::nullopt;
      return chars;
    default:  // the Unicode forms and NonLossyASCII hold every character
      // Tests all 1,114,112 code points on every call; nothing is cached here.
      for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        if (detail::isPrintable(c)) detail::appendCodePoint(chars, c);
      }
      return chars;
  }
}

// Goes straight to the ICU converter without consulting implFor, so an encoding that decode
// handles by its own path can be run through ICU too.
std::optional<std::u16string> decodeThroughICU(const void *bytes, size_t n, uint32_t cfEncoding) {
  const int row = detail::rowIndex(cfEncoding);
  // An encoding without a row or a converter fails here, even when the input is empty.
  if (row < 0 || !icuHasConverter(cfEncoding)) return std::nullopt;
  std::u16string out;
  if (n == 0) return out;
  if (bytes == nullptr) return std::nullopt;
  if (!detail::decodeICU(row, static_cast<const uint8_t *>(bytes), n, out)) return std::nullopt;
  return out;
}

}  // namespace cocoa::enc

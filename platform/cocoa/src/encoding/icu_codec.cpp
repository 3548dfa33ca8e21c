// icu_codec.cpp: every encoding without a table of the stand-in's own goes through its ICU
// converter. Converters are not thread-safe and costly to open, so each thread keeps one per
// encoding, opened on first use and closed when the thread ends.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "encoding/encoding_internal.h"

namespace cocoa::enc::detail {
namespace {

// What the from-Unicode callback needs to stand lossByte in for a character.
struct LossContext {
  uint8_t lossByte = 0;
  bool raw = false;  // the converter refused lossByte as its substitution: write it as it is
};

// Called by ICU for each character the encoding cannot take (unassigned, an unpaired surrogate,
// a lead surrogate cut off at the end). With lossByte 0 the error stays and conversion stops
// before the character; otherwise lossByte goes out as the converter's substitution, which keeps
// shift states of stateful encodings right.
void U_CALLCONV substituteLossByte(const void *context, UConverterFromUnicodeArgs *args,
                                   const UChar *, int32_t, UChar32, UConverterCallbackReason reason,
                                   UErrorCode *err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  const auto *ctx = static_cast<const LossContext *>(context);
  if (ctx->lossByte == 0) return;
  *err = U_ZERO_ERROR;
  if (ctx->raw) {
    ucnv_cbFromUWriteBytes(args, reinterpret_cast<const char *>(&ctx->lossByte), 1, 0, err);
  } else {
    ucnv_cbFromUWriteSub(args, 0, err);
  }
}

UConverter *openConverter(int row) {
  const char *name = openedConverterName(encodingTable()[static_cast<size_t>(row)].code);
  if (name == nullptr) return nullptr;
  UErrorCode err = U_ZERO_ERROR;
  UConverter *cnv = ucnv_open(name, &err);
  if (U_FAILURE(err)) return nullptr;
  ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  return cnv;
}

class ThreadConverters {
 public:
  ThreadConverters() = default;
  ThreadConverters(const ThreadConverters &) = delete;
  ThreadConverters &operator=(const ThreadConverters &) = delete;
  ~ThreadConverters() {
    for (UConverter *cnv : slots_) {
      if (cnv != nullptr) ucnv_close(cnv);
    }
  }
  UConverter *get(int row) {
    if (slots_.empty()) slots_.assign(encodingTable().size(), nullptr);
    UConverter *&cnv = slots_[static_cast<size_t>(row)];
    if (cnv == nullptr) cnv = openConverter(row);
    return cnv;
  }

 private:
  std::vector<UConverter *> slots_;
};

thread_local ThreadConverters tConverters;

// A converter made ready to encode: state reset, lossByte installed.
class EncodeScope {
 public:
  EncodeScope(UConverter *cnv, uint8_t lossByte) : cnv_(cnv) {
    ctx_.lossByte = lossByte;
    ucnv_resetFromUnicode(cnv);
    UErrorCode err = U_ZERO_ERROR;
    if (lossByte != 0) {
      char sub = static_cast<char>(lossByte);
      ucnv_setSubstChars(cnv, &sub, 1, &err);
      ctx_.raw = U_FAILURE(err);
      err = U_ZERO_ERROR;
    }
    ucnv_setFromUCallBack(cnv, substituteLossByte, &ctx_, nullptr, nullptr, &err);
  }
  EncodeScope(const EncodeScope &) = delete;
  EncodeScope &operator=(const EncodeScope &) = delete;
  ~EncodeScope() {
    // The converter outlives this call: leave no pointer to ctx_ behind.
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(cnv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  }

  // Units consumed before the character ICU just refused.
  size_t stopIndex(const UChar *start, const UChar *src) const {
    UChar bad[32];
    int8_t len = sizeof(bad) / sizeof(bad[0]);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_getInvalidUChars(cnv_, bad, &len, &err);
    if (U_FAILURE(err)) len = 0;
    return static_cast<size_t>(src - start) - static_cast<size_t>(len);
  }

 private:
  UConverter *cnv_;
  LossContext ctx_;
};

bool isStop(UErrorCode err) {
  return err == U_INVALID_CHAR_FOUND || err == U_ILLEGAL_CHAR_FOUND ||
         err == U_TRUNCATED_CHAR_FOUND;
}

// ICU refuses source and target ranges longer than INT32_MAX: longer strings go in pieces.
constexpr size_t kMaxRange = 0x7FFFFFFF;
constexpr size_t kBigPiece = size_t(1) << 28;

// Where a piece may end so that no surrogate pair is split between two pieces.
size_t pieceEnd(std::u16string_view s, size_t begin, size_t piece) {
  size_t end = std::min(s.size(), begin + piece);
  if (end < s.size() && end - begin > 1 && isLead(s[end - 1])) --end;
  return end;
}

// s[begin, end) converted and appended to `bytes` (and to `offsets`, when given, the index
// relative to `begin` of the unit each byte came from, -1 for bytes of no character). Answers false
// when ICU refused a character, with *stop set to its index.
bool convertPiece(UConverter *cnv, const EncodeScope &scope, std::u16string_view s, size_t begin,
                  size_t end, bool flush, std::string &bytes, std::vector<int32_t> *offsets,
                  size_t *stop) {
  const UChar *start = s.data();
  const UChar *src = start + begin;
  const UChar *srcEnd = start + end;
  size_t written = bytes.size();
  bytes.resize(written + std::max<size_t>(16, (end - begin) * 2));
  if (offsets) offsets->resize(bytes.size());
  for (;;) {
    char *t = bytes.data() + written;
    char *tEnd = bytes.data() + written + std::min(bytes.size() - written, kMaxRange);
    int32_t *offs = offsets ? offsets->data() + written : nullptr;
    const auto base = static_cast<int32_t>(src - start - begin);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_fromUnicode(cnv, &t, tEnd, &src, srcEnd, offs, flush, &err);
    const size_t now = static_cast<size_t>(t - bytes.data());
    if (offsets) {
      for (size_t k = written; k < now; ++k) {
        int32_t &v = (*offsets)[k];
        if (v >= 0) v += base;
      }
    }
    written = now;
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      bytes.resize(bytes.size() * 2);
      if (offsets) offsets->resize(bytes.size());
      continue;
    }
    bytes.resize(written);
    if (offsets) offsets->resize(written);
    if (U_SUCCESS(err)) return true;
    *stop = isStop(err) ? scope.stopIndex(start, src) : begin;
    return false;
  }
}

// Where a cut at byte k of a piece falls between characters; bytes that belong to no
// character stay with the one before them.
bool isBoundary(const std::vector<int32_t> &offsets, size_t k) {
  return k == 0 || (offsets[k] >= 0 && offsets[k] != offsets[k - 1]);
}

}  // namespace

bool decodeICU(int row, const uint8_t *p, size_t n, std::u16string &out) {
  UConverter *cnv = tConverters.get(row);
  if (cnv == nullptr) return false;
  ucnv_resetToUnicode(cnv);
  const char *src = reinterpret_cast<const char *>(p);
  const char *const end = src + n;
  out.resize(std::max<size_t>(16, n));
  size_t written = 0;
  while (true) {
    const char *srcEnd = src + std::min(static_cast<size_t>(end - src), kBigPiece);
    const bool flush = srcEnd == end;
    UChar *t = out.data() + written;
    UChar *tEnd = t + std::min(out.size() - written, kMaxRange);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(cnv, &t, tEnd, &src, srcEnd, nullptr, flush, &err);
    written = static_cast<size_t>(t - out.data());
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      if (written == out.size()) out.resize(out.size() * 2);
      continue;
    }
    if (U_FAILURE(err)) return false;  // unassigned or ill-formed bytes
    if (flush) break;
  }
  out.resize(written);
  return true;
}

EncodeResult encodeICUString(int row, std::u16string_view s, uint8_t lossByte, std::string &out) {
  UConverter *cnv = tConverters.get(row);
  if (cnv == nullptr) return {0, 0, EncodeStop::Unavailable};
  EncodeScope scope(cnv, lossByte);
  out.clear();
  size_t begin = 0;
  do {
    const size_t end = pieceEnd(s, begin, kBigPiece);
    size_t stop = 0;
    if (!convertPiece(cnv, scope, s, begin, end, end == s.size(), out, nullptr, &stop)) {
      return {stop, out.size(), EncodeStop::Unconvertible};
    }
    begin = end;
  } while (begin < s.size());
  return {s.size(), out.size(), EncodeStop::Complete};
}

EncodeResult encodeICU(int row, std::u16string_view s, uint8_t lossByte, uint8_t *out, size_t cap) {
  UConverter *cnv = tConverters.get(row);
  if (cnv == nullptr) return {0, 0, EncodeStop::Unavailable};
  EncodeScope scope(cnv, lossByte);
  const size_t n = s.size();

  // The usual call has room for anything the range could become: convert straight into it.
  const size_t most = (n + 10) * static_cast<size_t>(ucnv_getMaxCharSize(cnv));
  if (out != nullptr && cap >= most && most <= kMaxRange) {
    char *t = reinterpret_cast<char *>(out);
    const UChar *src = s.data();
    UErrorCode err = U_ZERO_ERROR;
    ucnv_fromUnicode(cnv, &t, t + most, &src, src + n, nullptr, true, &err);
    const size_t used = static_cast<size_t>(t - reinterpret_cast<char *>(out));
    if (U_SUCCESS(err)) return {n, used, EncodeStop::Complete};
    if (isStop(err)) return {scope.stopIndex(s.data(), src), used, EncodeStop::Unconvertible};
    return {0, 0, EncodeStop::Unavailable};
  }

  // Otherwise go piece by piece, keeping the source index of every byte so that the buffer
  // limit falls between characters. Counting alone needs no indexes.
  const size_t piece = out != nullptr ? 4096 : kBigPiece;
  std::string bytes;
  std::vector<int32_t> offsets;
  size_t begin = 0, used = 0;
  while (begin < n) {
    const size_t end = pieceEnd(s, begin, piece);
    size_t stop = 0;
    bytes.clear();
    offsets.clear();
    const bool ok =
        convertPiece(cnv, scope, s, begin, end, end == n, bytes, out ? &offsets : nullptr, &stop);
    const size_t m = bytes.size();
    if (out != nullptr && cap - used < m) {
      size_t k = cap - used;
      while (!isBoundary(offsets, k)) --k;
      std::memcpy(out + used, bytes.data(), k);
      const size_t units = begin + (k == 0 ? 0 : static_cast<size_t>(offsets[k]));
      return {units, used + k, EncodeStop::BufferFull};
    }
    if (out != nullptr && m != 0) std::memcpy(out + used, bytes.data(), m);
    used += m;
    if (!ok) return {stop, used, EncodeStop::Unconvertible};
    begin = end;
  }
  return {n, used, EncodeStop::Complete};
}

namespace {

// ICU's own verdict on one character, with its plain conversion calls: some converters list
// more than they convert both ways (ISO-2022-KR lists its whole underlying EUC-KR table).
bool roundTripsAlone(UConverter *cnv, UChar32 c) {
  UChar units[2];
  int32_t n = 0;
  U16_APPEND_UNSAFE(units, n, c);
  char bytes[64];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t m = ucnv_fromUChars(cnv, bytes, sizeof bytes, units, n, &err);
  if (U_FAILURE(err)) return false;
  UChar back[4];
  const int32_t k = ucnv_toUChars(cnv, back, 4, bytes, m, &err);
  return U_SUCCESS(err) && k == n && back[0] == units[0] && (n == 1 || back[1] == units[1]);
}

}  // namespace

bool icuRepertoire(int row, std::u16string &out) {
  UConverter *cnv = tConverters.get(row);
  if (cnv == nullptr) return false;
  UErrorCode err = U_ZERO_ERROR;
  USet *set = uset_openEmpty();
  ucnv_getUnicodeSet(cnv, set, UCNV_ROUNDTRIP_SET, &err);
  if (U_FAILURE(err)) {
    uset_close(set);
    return false;
  }
  out.clear();
  const int32_t items = uset_getItemCount(set);
  for (int32_t i = 0; i < items; ++i) {
    UChar32 first = 0, last = 0;
    UErrorCode itemErr = U_ZERO_ERROR;
    // Multi-character mappings come as strings (length > 0): not single characters, skipped.
    if (uset_getItem(set, i, &first, &last, nullptr, 0, &itemErr) != 0) continue;
    for (UChar32 c = first; c <= last; ++c) {
      if (isPrintable(static_cast<uint32_t>(c)) && roundTripsAlone(cnv, c)) {
        appendCodePoint(out, static_cast<uint32_t>(c));
      }
    }
  }
  uset_close(set);
  return true;
}

bool isPrintable(uint32_t c) {
  if (c > 0x10FFFF) return false;
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type != U_CONTROL_CHAR && type != U_SURROGATE && type != U_UNASSIGNED;
}

void appendCodePoint(std::u16string &out, uint32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    out.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  }
}

}  // namespace cocoa::enc::detail

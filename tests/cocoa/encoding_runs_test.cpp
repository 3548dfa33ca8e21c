// encoding_runs_test.cpp: the bulk paths of the Unicode forms. ASCII goes 16 units (or bytes) at
// a time, so every other character is put at each offset around those blocks, after runs of
// ASCII of every length up to well past one block, and checked against its known bytes: encoding
// into a buffer with room for the widest form, into a buffer of the exact size, and counting.
#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>
#include <vector>

#include <unicode/ustring.h>

#include "cocoa/encodings.h"
#include "hex_text.h"

namespace {

using cocoa::enc::decode;
using cocoa::enc::encodeInto;
using cocoa::enc::EncodeResult;
using cocoa::enc::EncodeStop;
using test_text::hex;

constexpr uint32_t kUTF8 = 0x08000100;
constexpr uint32_t kUTF16 = 0x00000100;

// A character other than ASCII and its UTF-8 bytes ("" for a lone surrogate, which has none).
struct Special {
  const char *label;
  std::u16string units;
  std::string utf8;
};

const std::vector<Special> &specials() {
  static const std::vector<Special> all = {
      {"two bytes", u"\u00E9", "\xC3\xA9"},
      {"largest of two", u"\u07FF", "\xDF\xBF"},
      {"three bytes", u"\u20AC", "\xE2\x82\xAC"},
      {"just above the surrogates", u"\uE000", "\xEE\x80\x80"},
      {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"lone lead", u"\xD800", ""},
      {"lone trail", u"\xDC00", ""},
  };
  return all;
}

// "abc..." of n units: ASCII, and different at every offset so a misplaced block shows.
std::u16string asciiRun(size_t n) {
  std::u16string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char16_t>(0x21 + i % 94);
  return s;
}

std::string asBytes(std::u16string_view ascii) {
  return std::string(ascii.begin(), ascii.end());
}

// Bytes written by encodeInto into a buffer of `cap` bytes prefilled with 0xCC, with the result;
// fails the test if anything was written past the bytes it reports.
std::string encodeChecked(const std::u16string &text, uint8_t lossByte, size_t cap,
                          EncodeResult *result, const std::string &label) {
  std::vector<uint8_t> buf(cap + 8, 0xCC);
  *result = encodeInto(text, kUTF8, lossByte, false, buf.data(), cap);
  for (size_t k = result->bytesUsed; k < buf.size(); ++k) {
    if (buf[k] != 0xCC) {
      ADD_FAILURE() << label << ": byte " << k << " written past the " << result->bytesUsed
                    << " reported";
      break;
    }
  }
  return std::string(buf.begin(), buf.begin() + static_cast<long>(result->bytesUsed));
}

TEST(UTF8Runs, EveryCharacterAtEveryOffsetAroundTheBlocks) {
  for (const Special &sp : specials()) {
    for (size_t before = 0; before <= 40; ++before) {
      for (size_t after : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{33}}) {
        const std::u16string head = asciiRun(before), tail = asciiRun(after);
        // Twice over, so that the second one follows a character that is not ASCII.
        const std::u16string text = head + sp.units + tail + sp.units + sp.units + head;
        const bool lone = sp.utf8.empty();
        const std::string mark = lone ? "?" : sp.utf8;
        const std::string expected =
            asBytes(head) + mark + asBytes(tail) + mark + mark + asBytes(head);
        const std::string label = std::string(sp.label) + ", " + std::to_string(before) +
                                  " ASCII before, " + std::to_string(after) + " after";

        EncodeResult r{};
        // Room for three bytes per unit: the path without checks per character.
        std::string wide = encodeChecked(text, '?', 3 * text.size(), &r, label);
        EXPECT_EQ(hex(expected), hex(wide)) << label << ", wide buffer";
        EXPECT_EQ(text.size(), r.unitsConverted) << label;
        EXPECT_EQ(EncodeStop::Complete, r.stop) << label;

        // Exactly the room the bytes take: the path that checks the room left.
        std::string exact = encodeChecked(text, '?', expected.size(), &r, label);
        EXPECT_EQ(hex(expected), hex(exact)) << label << ", exact buffer";
        EXPECT_EQ(EncodeStop::Complete, r.stop) << label;

        // One byte short: everything but the last ASCII byte (or the last character).
        if (!expected.empty()) {
          std::string shortBy1 = encodeChecked(text, '?', expected.size() - 1, &r, label);
          EXPECT_EQ(EncodeStop::BufferFull, r.stop) << label << ", one byte short";
          EXPECT_EQ(hex(expected.substr(0, r.bytesUsed)), hex(shortBy1)) << label;
          EXPECT_GT(r.bytesUsed + 5, expected.size()) << label << ", stopped too early";
        }

        EncodeResult counted = encodeInto(text, kUTF8, '?', false, nullptr, 0);
        EXPECT_EQ(expected.size(), counted.bytesUsed) << label << ", counting";

        // Without a loss byte a lone surrogate stops both paths right before it.
        if (lone) {
          std::string upTo = encodeChecked(text, 0, 3 * text.size(), &r, label);
          EXPECT_EQ(EncodeStop::Unconvertible, r.stop) << label;
          EXPECT_EQ(before, r.unitsConverted) << label;
          EXPECT_EQ(hex(asBytes(head)), hex(upTo)) << label;
          counted = encodeInto(text, kUTF8, 0, false, nullptr, 0);
          EXPECT_EQ(EncodeStop::Unconvertible, counted.stop) << label << ", counting";
          EXPECT_EQ(before, counted.bytesUsed) << label << ", counting";
        }
      }
    }
  }
}

// A pair whose halves fall on either side of a block boundary is still one character, and a
// lead at the very end of the text is a lone one.
TEST(UTF8Runs, PairsAcrossBlockEdges) {
  for (size_t before = 12; before <= 20; ++before) {
    const std::u16string head = asciiRun(before);
    EncodeResult r{};
    std::string label = "pair after " + std::to_string(before) + " ASCII";
    std::string bytes = encodeChecked(head + u"\xD83D\xDE00", 0, 3 * (before + 2), &r, label);
    EXPECT_EQ(hex(asBytes(head) + "\xF0\x9F\x98\x80"), hex(bytes)) << label;
    label = "lead at the end after " + std::to_string(before) + " ASCII";
    bytes = encodeChecked(head + u"\xD83D", 0, 3 * (before + 1), &r, label);
    EXPECT_EQ(EncodeStop::Unconvertible, r.stop) << label;
    EXPECT_EQ(hex(asBytes(head)), hex(bytes)) << label;
  }
}

// Decoding takes a leading ASCII run itself; what follows must still be checked as UTF-8.
struct Tail {
  const char *label;
  std::string bytes;
  std::optional<std::u16string> units;  // nullopt: the whole input is refused
};

TEST(UTF8Runs, DecodeChecksWhatFollowsALeadingASCIIRun) {
  const std::vector<Tail> tails = {
      {"nothing", "", u""},
      {"two-byte", "\xC3\xA9", u"\u00E9"},
      {"four-byte", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"then ASCII again",
       "\xE2\x82\xAC"
       "abcdefghijklmnopqrstu",
       u"\u20AC"
       "abcdefghijklmnopqrstu"},
      {"lone continuation", "\x80", std::nullopt},
      {"truncated", "\xE2\x82", std::nullopt},
      {"lead then ASCII",
       "\xC3"
       "A",
       std::nullopt},
      {"overlong", "\xC0\x80", std::nullopt},
      {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
      {"FF", "\xFF", std::nullopt},
      {"bad byte far after",
       "\xC3\xA9"
       "abcdefghijklmnopqrstuvwxyz\xFE",
       std::nullopt},
  };
  for (const Tail &t : tails) {
    for (size_t before : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{31},
                          size_t{32}, size_t{33}, size_t{100}}) {
      for (bool mark : {false, true}) {
        const std::u16string head = asciiRun(before);
        const std::string bytes = (mark ? "\xEF\xBB\xBF" : "") + asBytes(head) + t.bytes;
        auto actual = decode(bytes.data(), bytes.size(), kUTF8, false);
        const std::string label = std::string(t.label) + " after " + std::to_string(before) +
                                  " ASCII" + (mark ? " and a mark" : "");
        if (!t.units) {
          EXPECT_FALSE(actual.has_value()) << label << ": got " << hex(*actual);
        } else {
          ASSERT_TRUE(actual.has_value()) << label << ": refused " << hex(bytes);
          EXPECT_EQ(hex(head + *t.units), hex(*actual)) << label;
        }
      }
    }
  }
}

// UTF-8 is decoded by the stand-in itself: every sequence of one to four bytes that matters for
// well-formedness (each lead byte with every second byte, and the edges of the continuation
// range after it) is accepted or refused as ICU's strict converter, the reference CF follows,
// decides, with the same units, alone and between ASCII and other characters.
TEST(UTF8Runs, EveryShortSequenceAsICUDecidesIt) {
  const uint8_t edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                           0xA0, 0xBF, 0xC0, 0xC2, 0xF4, 0xFF};
  auto reference = [](const std::string &bytes) -> std::optional<std::u16string> {
    std::u16string out(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, bytes.data(),
                  static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<size_t>(length));
    if (bytes.starts_with("\xEF\xBB\xBF")) out.erase(0, 1);  // CF skips a leading mark
    return out;
  };
  int checked = 0, refused = 0;
  auto check = [&](const std::string &sequence) {
    for (const char *around : {"", "ab", "\xC3\xA9"}) {
      const std::string bytes = around + sequence + around;
      const std::optional<std::u16string> expected = reference(bytes);
      const std::optional<std::u16string> actual = decode(bytes.data(), bytes.size(), kUTF8, false);
      ++checked;
      refused += !expected;
      if (expected.has_value() != actual.has_value() || (expected && *expected != *actual)) {
        ADD_FAILURE() << hex(bytes) << ": ICU " << (expected ? hex(*expected) : "refuses")
                      << ", the stand-in " << (actual ? hex(*actual) : "refuses");
        return false;
      }
    }
    return true;
  };
  for (unsigned lead = 0; lead < 0x100; ++lead) {
    const std::string one(1, static_cast<char>(lead));
    if (!check(one)) return;
    for (unsigned second = 0; second < 0x100; ++second) {
      const std::string two = one + static_cast<char>(second);
      if (!check(two)) return;
      if (lead < 0xE0) continue;
      for (uint8_t third : edges) {
        const std::string three = two + static_cast<char>(third);
        if (!check(three)) return;
        if (lead < 0xF0) continue;
        for (uint8_t fourth : edges)
          if (!check(three + static_cast<char>(fourth))) return;
      }
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(checked - refused, 0);
}

// UTF-16 in host order decodes the same from any address, aligned or not.
TEST(UTF16Runs, HostOrderFromAnyAlignment) {
  if (std::endian::native != std::endian::little) GTEST_SKIP() << "bytes are little-endian";
  const std::string units = std::string("A\0\xE9\0\x3D\xD8\x00\xDE", 8) + std::string(40, 'x');
  std::u16string expected = u"A\u00E9\xD83D\xDE00";
  expected += std::u16string(20, u'\u7878');
  for (size_t offset = 0; offset < 4; ++offset) {
    for (size_t extra : {size_t{0}, size_t{1}}) {  // an odd last byte is dropped
      std::string buffer(offset, '\0');
      buffer += units;
      buffer.append(extra, 'z');
      auto actual = decode(buffer.data() + offset, units.size() + extra, kUTF16, false);
      ASSERT_TRUE(actual.has_value()) << "offset " << offset;
      EXPECT_EQ(hex(expected), hex(*actual)) << "offset " << offset << ", extra " << extra;
    }
  }
}

}  // namespace

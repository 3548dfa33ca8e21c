// string_views.h: scoped views of the bytes of host strings and MemoryBlocks, and the UTF-8
// view that Cocoa calls taking C strings (selector names, file paths) read.
//
// A view holds a reference on what it looks at for as long as it lives, so the bytes it points
// at stay valid; its destructor gives back every reference, string-data record and buffer it
// took. Views belong to one scope, on the thread the host called from, and are never shared.
#ifndef QUILL_BRIDGE_STRING_VIEWS_H
#define QUILL_BRIDGE_STRING_VIEWS_H

#include <cstdint>

#include "rb_abi.h"

// What a view without data points at: four zero units of its width, so a view pointer is never
// null and always reads as an empty, terminated text.
extern const uint8_t EmptyBuffer[4];
extern const uint16_t EmptyBufferUInt16[4];
extern const uint32_t EmptyBufferUInt32[4];

// The string's own bytes (NUL-terminated, valid while the string lives; the host's, not a copy)
// and in *size their count. The pointer comes from the host entry "StringGetCString", the count
// from the host's global method "LenB( s as string ) as integer", loaded once. Null and 0 for
// nil; a host lacking either part gives null or 0 for that part.
const char *REALGetStringContents(REALstring string, int64_t *size);

// A byte view of one host string or one MemoryBlock.
struct rbData {
  // The string's bytes; nil gives data null and size 0. The string is held (REALLockString).
  explicit rbData(REALstring string);
  // The block's bytes (held with REALLockObject); a negative size, or a host lacking the
  // operation, gives 0; data is null when the host cannot give the block's bytes.
  explicit rbData(REALobject memoryBlock);
  ~rbData();
  rbData(const rbData &) = delete;
  rbData &operator=(const rbData &) = delete;

  REALstring string = nullptr;  // held for the view's lifetime; nil for a MemoryBlock view
  REALobject object = nullptr;  // the MemoryBlock, held; nil for a string view
  REALstringData record = {};   // a host string-data record, handed back when held
  bool recordHeld = false;
  const void *data = nullptr;  // the bytes, or null
  int64_t size = 0;            // their count
};

// The seven text forms of an rbText, by index. Only the UTF-8 form is read by this library;
// the single-byte forms 0, 1 and 4 belong to other parts of the family.
enum rbTextForm : int {
  kTextFormSingleByte0 = 0,
  kTextFormSingleByte1 = 1,
  kTextFormASCII = 2,
  kTextFormUTF8 = 3,
  kTextFormSingleByte4 = 4,
  kTextFormUTF16 = 5,
  kTextFormUTF32 = 6,
  kTextFormCount = 7,
};

// What is known about a held string's bytes.
enum rbTextASCIIState : uint32_t {
  kTextHostConverts = 0,  // no special handling: UTF-8 comes from the host's conversion
  kTextIsASCII = 1,       // pure 7-bit ASCII: every single-byte view is the string's own bytes
  kTextUnscanned = 2,     // single-byte or UTF-8, not yet scanned for bytes of 0x80 and above
  kTextNotASCII = 3,      // not ASCII-compatible, or holds high bytes: the host converts
};

// A text view of one host string, giving NUL-terminated UTF-8 for Cocoa calls that take C
// strings. The UTF-8 is the host's own bytes whenever they already are UTF-8 or 7-bit ASCII;
// otherwise the host converts and the view keeps the host's record until it dies.
//
// The two guard words bracket the record so that a view overwritten by a stray write is
// reported when it dies.
struct rbText {
  explicit rbText(REALstring string);
  ~rbText();
  rbText(const rbText &) = delete;
  rbText &operator=(const rbText &) = delete;

  // Scans an unscanned string's bytes once: pure ASCII makes the single-byte views its own bytes
  // (state kTextIsASCII); a byte of 0x80 or above sets kTextNotASCII. Other states: nothing.
  void CheckASCII();

  // NUL-terminated UTF-8, valid while the view lives; never null (the empty text for nil, and
  // when the host cannot convert: then `failed` is set). Computed on the first call.
  const char *GetUTF8();

  static constexpr uint64_t kGuard = 0x5A564B2D54455854ULL;  // "ZVK-TEXT"

  uint64_t check1;
  REALstring string;
  REALstring strings[kTextFormCount];  // released by the destructor; not set by this library
  int64_t lengths[kTextFormCount];     // byte counts; -1: not computed yet
  const void *views[kTextFormCount];
  void *buffers[kTextFormCount];  // heap copies the view made, freed by the destructor
  REALstringData records[kTextFormCount];
  bool recordHeld[kTextFormCount];
  bool failed;  // a conversion step failed
  uint32_t encoding;
  uint32_t asciiState;  // rbTextASCIIState
  uint64_t check2;

 private:
  void ResetViews();
  void ClearToEmptyText();
  void AdoptRawBytesAsMacRoman();
};

#endif  // QUILL_BRIDGE_STRING_VIEWS_H

// string_views.cpp: rbData and rbText, the byte and UTF-8 views of host strings.
#include "bridge/string_views.h"

#include <cstdlib>
#include <cstring>

#include "bridge/strings.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"

// Pins a host string or MemoryBlock with a host lock and exposes its bytes, and turns a string
// into terminated UTF-8 with as little copying as possible. The rbText constructor sorts the
// string by encoding into asciiState and presets the views it can; GetUTF8 then returns a preset
// view, scans through CheckASCII, or asks the host to convert, and stores the outcome. A length of
// -1 marks a form still to be worked out, 0 or more one that is settled. Both views read bytes
// through REALGetStringContents, which shares one cached LenB pointer kept in plain globals
// without a lock.
const uint8_t EmptyBuffer[4] = {};
const uint16_t EmptyBufferUInt16[4] = {};
const uint32_t EmptyBufferUInt32[4] = {};

namespace {

constexpr const char kLenBDeclaration[] = "LenB( s as string ) as integer";

// The host's LenB, loaded on the first use at which the host can load global methods at all;
// a host that answers no LenB is not asked again.
REALLenBFn gLenB = nullptr;
bool gLenBLoaded = false;

void Trace(const char *label) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, label);
}

// A size of 0 or less returns false before data is touched, so null data with size 0 is fine. In
// UTF-8 every byte of a character beyond ASCII has the top bit set (é is C3 A9), so the test holds
// for UTF-8 as well as for single-byte encodings.
bool HasHighByte(const void *data, int64_t size) {
  const auto *bytes = static_cast<const uint8_t *>(data);
  for (int64_t i = 0; i < size; ++i)
    if (bytes[i] & 0x80) return true;
  return false;
}

}  // namespace

const char *REALGetStringContents(REALstring string, int64_t *size) {
  *size = 0;
  if (!string) return nullptr;
  if (!gLenBLoaded && host::REALLoadFrameworkMethod.function()) {
    gLenB = reinterpret_cast<REALLenBFn>(host::REALLoadFrameworkMethod(nullptr, kLenBDeclaration));
    gLenBLoaded = true;
  }
  if (gLenB) *size = gLenB(string);
  return host::REALGetStringContents(string);
}

// ---------------------------------------------------------------------------------------------
// rbData

rbData::rbData(REALstring s) {
  if (!s) return;
  host::REALLockString(s);
  string = s;
  data = REALGetStringContents(string, &size);
  // Pointer and count come from separate host calls and can disagree. Null data must mean size 0,
  // or HasHighByte would read through the null pointer.
  if (!data && size != 0) {
    size = 0;
    Trace("data is NULL, so size fixed to zero.");
  }
}

rbData::rbData(REALobject memoryBlock) {
  // A nil block has no bytes; the host's block operations are not asked about it.
  if (!memoryBlock) return;
  host::REALLockObject(memoryBlock);
  object = memoryBlock;
  size = host::REALMemoryBlockGetSize(object);
  if (size < 0) size = 0;
  // Unlike the string constructor, this one leaves size alone when data is null, so callers test
  // data itself before reading.
  data = host::REALMemoryBlockGetPtr(object);
}

rbData::~rbData() {
  if (string) host::REALUnlockString(string);
  if (object) host::REALUnlockObject(object);
  if (recordHeld) {
    Trace("REALDisposeStringData");
    host::REALDisposeStringData(&record);
    recordHeld = false;
  }
  string = nullptr;
  object = nullptr;
  record = {};
  data = nullptr;
  size = 0;
}

// ---------------------------------------------------------------------------------------------
// rbText

void rbText::ResetViews() {
  // Only overwrites and releases nothing: the constructor runs it first because the arrays have no
  // initialisers, and the destructor runs it last, once everything held is given back. Lengths of
  // 0 make a nil string count as settled, so GetUTF8 returns the empty text at once.
  string = nullptr;
  for (int i = 0; i < kTextFormCount; ++i) {
    strings[i] = nullptr;
    lengths[i] = 0;
    views[i] = EmptyBuffer;
    buffers[i] = nullptr;
    records[i] = {};
    recordHeld[i] = false;
  }
  views[kTextFormUTF16] = EmptyBufferUInt16;
  views[kTextFormUTF32] = EmptyBufferUInt32;
  failed = false;
  encoding = kCFStringEncodingASCII;
  asciiState = kTextIsASCII;
}

// The empty text: what a string without bytes reads as in every form.
void rbText::ClearToEmptyText() {
  // Leaves string, records and buffers as they are, unlike ResetViews, so the destructor still
  // finds what it has to release.
  encoding = kCFStringEncodingASCII;
  asciiState = kTextIsASCII;
  for (int i = 0; i < kTextFormCount; ++i) lengths[i] = 0;
  for (int i = 0; i < kTextFormUTF16; ++i) views[i] = EmptyBuffer;
  views[kTextFormUTF16] = EmptyBufferUInt16;
  views[kTextFormUTF32] = EmptyBufferUInt32;
}

// Bytes without encoding that are not pure ASCII are read as Mac Roman, as Core Foundation reads
// them: the view holds a Mac Roman string of the same bytes in place of the raw one, and the
// host converts that to UTF-8 when it is asked for.
void rbText::AdoptRawBytesAsMacRoman() {
  rbData bytes(string);
  if (bytes.size == 0) {
    ClearToEmptyText();
    return;
  }
  if (bytes.size <= -4) {  // no room could be had for the bytes and their terminator
    Trace("Out of Memory.");
    failed = true;
    return;
  }
  // At least one byte is 0x80 or above here, so the builder keeps the Mac Roman tag instead of
  // changing it to ASCII. Counts of 2^31 or more come back nil and end in the failed branch below.
  REALstring built = REALBuildUnicodeString(bytes.data, bytes.size, kCFStringEncodingMacRoman);
  if (built != string) {
    // The local bytes view has its own lock on the old string, which therefore outlives this
    // unlock until the method returns.
    host::REALUnlockString(string);
    string = nullptr;
    if (built) {
      // The new string arrives with one reference and this lock adds a second; the unlock further
      // down drops the builder's, leaving exactly the one the destructor gives back.
      host::REALLockString(built);
      string = built;
    }
    encoding = host::REALGetStringEncoding(string);
  }
  asciiState = kTextNotASCII;
  if (built) {
    host::REALUnlockString(built);
  } else {
    Trace("REALBuildUnicodeString failed");
    failed = true;
  }
}

rbText::rbText(REALstring s) : check1(kGuard), check2(kGuard) {
  ResetViews();
  if (!s) return;
  host::REALLockString(s);
  string = s;

  // Without an encoding to go by, the scan decides later: 7-bit bytes are used in place, anything
  // else goes to the host's conversion.
  if (!host::REALGetStringEncoding.function()) {
    encoding = 0;
    for (int64_t &length : lengths) length = -1;
    asciiState = kTextUnscanned;
    return;
  }
  encoding = host::REALGetStringEncoding(string);
  // Turns the settled empty forms from ResetViews into forms still to be computed; left at 0,
  // GetUTF8 would return empty text for a string that has bytes.
  for (int64_t &length : lengths) length = -1;
  asciiState = kTextHostConverts;

  switch (encoding) {
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingWindowsLatin1:
      asciiState = kTextUnscanned;
      break;
    case kCFStringEncodingASCII:
    case kCFStringEncodingUTF8: {
      asciiState = kTextUnscanned;
      int64_t size = 0;
      const char *data = REALGetStringContents(string, &size);
      // With null data the length stays -1, and GetUTF8 later reaches the empty text through
      // CheckASCII.
      if (data) {
        views[kTextFormUTF8] = data;
        lengths[kTextFormUTF8] = size;
        if (encoding == kCFStringEncodingASCII) {
          views[kTextFormASCII] = data;
          lengths[kTextFormASCII] = size;
        }
      }
      break;
    }
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF32:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE:
    case kCFStringEncodingUTF32BE:
    case kCFStringEncodingUTF32LE:
      // These must not be scanned: "A" in UTF-16 is the bytes 41 and 00, both below 0x80, and
      // would pass for two ASCII characters.
      asciiState = kTextNotASCII;
      break;
    case kRBStringEncodingRawBytes:
      // CheckASCII acts only on this state, so it has to be set before the call.
      asciiState = kTextUnscanned;
      CheckASCII();
      if (asciiState != kTextIsASCII) AdoptRawBytesAsMacRoman();
      break;
    default:
      break;
  }
}

void rbText::CheckASCII() {
  if (asciiState != kTextUnscanned) return;
  {
    // The inner block drops this extra lock early; the pointer fetched below stays valid through
    // the lock rbText itself holds.
    rbData bytes(string);
    if (HasHighByte(bytes.data, bytes.size)) {
      asciiState = kTextNotASCII;
      return;
    }
  }
  asciiState = kTextIsASCII;
  int64_t size = 0;
  const char *data = REALGetStringContents(string, &size);
  const void *view = data;
  if (!data) {  // nothing to read: the empty text, whatever count the host gave
    view = EmptyBuffer;
    size = 0;
  }
  // Covers forms 0 to 4, which share the same bytes and length; the UTF-16 and UTF-32 lengths keep
  // their value.
  for (int i = 0; i < kTextFormUTF16; ++i) {
    views[i] = view;
    lengths[i] = size;
  }
}

const char *rbText::GetUTF8() {
  if (lengths[kTextFormUTF8] >= 0) return static_cast<const char *>(views[kTextFormUTF8]);
  // Settles on the empty text first, so each early exit below returns something terminated. It
  // also means a failed conversion is not tried again on the next call.
  views[kTextFormUTF8] = EmptyBuffer;
  lengths[kTextFormUTF8] = 0;
  if (!string) return static_cast<const char *>(views[kTextFormUTF8]);

  CheckASCII();
  if (asciiState == kTextIsASCII) return static_cast<const char *>(views[kTextFormUTF8]);

  REALstringData &record = records[kTextFormUTF8];
  if (host::REALGetStringData(string, kCFStringEncodingUTF8, &record)) {
    // Set before the record's contents are judged, so that a record without usable data is still
    // disposed of.
    recordHeld[kTextFormUTF8] = true;
    if (record.data && record.length >= 0) {
      views[kTextFormUTF8] = record.data;
      lengths[kTextFormUTF8] = record.length;
    }
  } else {
    Trace("REALGetStringData failed.");
    failed = true;
  }

  const int64_t length = lengths[kTextFormUTF8];
  if (length > 0 && static_cast<const char *>(views[kTextFormUTF8])[length] != 0) {
    Trace("String is not zero terminated. Fixed.");
    // The four extra zeroed bytes are the terminator: a length of 5 allocates 9 bytes, and bytes 5
    // to 8 stay zero. The bound keeps the addition from overflowing.
    void *copy = length < INT64_MAX - 4 ? std::calloc(static_cast<size_t>(length) + 4, 1) : nullptr;
    if (!copy) {
      Trace("Out of memory");
      views[kTextFormUTF8] = EmptyBuffer;
      lengths[kTextFormUTF8] = 0;
    } else {
      std::memcpy(copy, views[kTextFormUTF8], static_cast<size_t>(length));
      buffers[kTextFormUTF8] = copy;
      views[kTextFormUTF8] = copy;
    }
  }
  return static_cast<const char *>(views[kTextFormUTF8]);
}

rbText::~rbText() {
  if (check1 != kGuard && DebuggingEnabled)
    LogMessageX("%s%s %lu", kDebugPrefix, "Check1 in rbText invalid",
                static_cast<unsigned long>(check1));
  if (check2 != kGuard && DebuggingEnabled)
    LogMessageX("%s%s %lu", kDebugPrefix, "Check2 in rbText invalid",
                static_cast<unsigned long>(check2));
  if (string) host::REALUnlockString(string);
  for (REALstring &form : strings)
    if (form) host::REALUnlockString(form);
  for (int i = 0; i < kTextFormCount; ++i) {
    if (!recordHeld[i]) continue;
    host::REALDisposeStringData(&records[i]);
    recordHeld[i] = false;
  }
  for (void *buffer : buffers) std::free(buffer);
  ResetViews();
}

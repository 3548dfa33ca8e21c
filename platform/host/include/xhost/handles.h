// handles.h: RAII handles on host objects and host strings, for test code and quill-host.
//
// A handle holds exactly one host reference: copying locks, destroying unlocks. The host counts
// the references that handles hold, so Host::balance() can tell what is alive beyond them.
// Handles may be used on any thread; the host serialises its own bookkeeping.
#ifndef XHOST_HANDLES_H
#define XHOST_HANDLES_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "rb_abi.h"

namespace xhost {

// Host string encodings: Core Foundation's codes, plus the host's code for raw bytes.
inline constexpr uint32_t kEncodingMacRoman = 0x0000;
inline constexpr uint32_t kEncodingUTF16 = 0x0100;
inline constexpr uint32_t kEncodingISOLatin1 = 0x0201;
inline constexpr uint32_t kEncodingWindowsLatin1 = 0x0500;
inline constexpr uint32_t kEncodingASCII = 0x0600;
inline constexpr uint32_t kEncodingUTF8 = 0x08000100;
inline constexpr uint32_t kEncodingUTF32 = 0x0c000100;
inline constexpr uint32_t kEncodingUTF16BE = 0x10000100;
inline constexpr uint32_t kEncodingUTF16LE = 0x14000100;
inline constexpr uint32_t kEncodingUTF32BE = 0x18000100;
inline constexpr uint32_t kEncodingUTF32LE = 0x1c000100;
inline constexpr uint32_t kEncodingRawBytes = 0xFFFF;  // a string without encoding

// A call through the C++ API that cannot be made as written: no such class, member or property,
// a C++ signature that does not fit the declaration, a call on a nil object. The message names
// the member and both sides.
struct CallError : std::logic_error {
  using std::logic_error::logic_error;
};

// The binary type of a value crossing between host and plugin. A declaration implies one per
// parameter and one for the result (Void when there is none); a C++ type gives one too.
enum class Abi : uint8_t {
  Void,
  I8,
  I16,
  I32,
  I64,
  U8,
  U16,
  U32,
  U64,
  F32,
  F64,
  Ptr,
  String,
  Object
};
const char *abiName(Abi abi);  // "int64_t", "double", "REALstring / xhost::String", ...
size_t abiSize(Abi abi);       // bytes the value takes in instance data (0 for Void)

class Object {
 public:
  Object() = default;
  static Object adopt(REALobject o);   // takes over a reference the caller owns (nil is fine)
  static Object borrow(REALobject o);  // takes a new reference (REALLockObject)
  // A nil handle costs nothing to copy, move or drop: only a held reference reaches the host.
  Object(const Object &other) : object_(other.object_ ? share(other.object_) : nullptr) {}
  Object(Object &&other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  Object &operator=(const Object &other);
  Object &operator=(Object &&other) noexcept {
    if (this != &other) {
      reset();
      object_ = other.object_;
      other.object_ = nullptr;
    }
    return *this;
  }
  ~Object() { reset(); }

  REALobject get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  REALobject release() {  // hands the reference to the caller; the handle becomes nil
    REALobject o = object_;
    if (o) noteHandle(o, -1);
    object_ = nullptr;
    return o;
  }
  void reset() {  // drops the reference now
    if (object_) drop();
  }

  std::string className() const;  // "" for nil
  // The name of the live object's class as the host keeps it, for the life of the process (also
  // once the object has died); not for nil.
  const std::string &classNameRef() const;
  int64_t refCount() const;  // the header's count; 0 for nil

  // Members by declaration ("Width() as Double", "Constructor(x as Double, y as Double)");
  // defined in xhost/calls.h.
  template <class R = void, class... A>
  R call(std::string_view declaration, A &&...args) const;
  // An instance property by name, from the object's class up; with `asClass`, from that class
  // of the object's chain up, as compiled code reaches the property of the type it declared
  // (a subclass's property of the same name is not the one meant then).
  template <class T>
  T property(std::string_view name, std::string_view asClass = {}) const;
  template <class T>
  void setProperty(std::string_view name, const T &value, std::string_view asClass = {}) const;

 private:
  explicit Object(REALobject o) : object_(o) {}
  static void noteHandle(REALobject o, int64_t delta);  // the host's count of handle references
  static REALobject share(REALobject o);                // a new reference, counted as a handle's
  void drop();
  REALobject object_ = nullptr;
};

class String {
 public:
  String() = default;  // nil: the host's empty string
  // A new host string holding these bytes, tagged with this encoding (no conversion).
  explicit String(std::string_view bytes, uint32_t encoding = kEncodingUTF8);
  static String adopt(REALstring s);   // takes over a reference the caller owns (nil is fine)
  static String borrow(REALstring s);  // takes a new reference (REALLockString)
  // As Object: nil costs nothing.
  String(const String &other) : string_(other.string_ ? share(other.string_) : nullptr) {}
  String(String &&other) noexcept : string_(other.string_) { other.string_ = nullptr; }
  String &operator=(const String &other);
  String &operator=(String &&other) noexcept {
    if (this != &other) {
      reset();
      string_ = other.string_;
      other.string_ = nullptr;
    }
    return *this;
  }
  ~String() { reset(); }

  REALstring get() const { return string_; }
  explicit operator bool() const { return string_ != nullptr; }
  REALstring release() {
    REALstring str = string_;
    if (str) noteHandle(str, -1);
    string_ = nullptr;
    return str;
  }
  void reset() {
    if (string_) drop();
  }

  std::string bytes() const;  // "" for nil
  uint32_t encoding() const;  // kEncodingRawBytes for nil
  int64_t refCount() const;   // 0 for nil

  // A new host string of this text (UTF-8) converted into the encoding, as the host converts.
  // Throws CallError when the text is not valid UTF-8 or has no form in the encoding.
  static String fromText(std::string_view utf8, uint32_t encoding);
  // The string's text converted into an encoding (UTF-8 unless another is named): its bytes
  // there, or nullopt when the host cannot convert them (REALConvertString would answer nil).
  // Nil is the empty text.
  std::optional<std::string> text(uint32_t encoding = kEncodingUTF8) const;

 private:
  explicit String(REALstring s) : string_(s) {}
  static void noteHandle(REALstring s, int64_t delta);
  static REALstring share(REALstring s);
  void drop();
  REALstring string_ = nullptr;
};

}  // namespace xhost

#endif  // XHOST_HANDLES_H

// msgsend.h: the typed message send for C++ callers.
//
// The real platform has one untyped entry point that every call site casts to the method's C
// signature. Here the cast is a template: the caller's C++ types give the type encoding the call
// implies (computed at compile time), cocoa_msg_lookup finds the implementation and, in builds
// that run tests, checks that encoding against the one the method was registered with, and the
// implementation is called through a pointer of exactly the caller's signature.
//
//   id s = cocoa::send<id>(cls, sel_registerName("stringWithUTF8String:"), "text");
//   NSUInteger n = cocoa::send<NSUInteger>(s, sel_registerName("length"));
//
// A message to nil runs nothing and answers the zero value of R (nil, 0, NO, a zeroed struct).
// Integer literals are int ('i'): pass NSInteger(5) where the method takes an NSInteger ('q'), or
// the type check stops the process, as the real platform would have read a garbage upper half.
#ifndef COCOA_MSGSEND_H
#define COCOA_MSGSEND_H

#include <array>
#include <cstddef>
#include <type_traits>

#include "cocoa/objc.h"
#include "cocoa/seam_abi.h"

namespace cocoa {

// type_encoding<T>::value: the run time's type code for T, as a char array. Records passed by
// value specialise it where they are declared, with the record's flattened fields:
//   template <> struct cocoa::type_encoding<NSRect> {
//     static constexpr char value[] = "{CGRect={CGPoint=dd}{CGSize=dd}}";
//   };
// A type without an encoding does not compile, which is the point.
template <class T>
struct type_encoding;

#define COCOA_TYPE_ENCODING(T, code)      \
  template <>                             \
  struct type_encoding<T> {               \
    static constexpr char value[] = code; \
  }
COCOA_TYPE_ENCODING(void, "v");
COCOA_TYPE_ENCODING(id, "@");
COCOA_TYPE_ENCODING(Class, "#");
COCOA_TYPE_ENCODING(SEL, ":");
COCOA_TYPE_ENCODING(char, "c");
COCOA_TYPE_ENCODING(signed char, "c");  // also BOOL
COCOA_TYPE_ENCODING(unsigned char, "C");
COCOA_TYPE_ENCODING(bool, "B");
COCOA_TYPE_ENCODING(short, "s");
COCOA_TYPE_ENCODING(unsigned short, "S");  // also unichar
COCOA_TYPE_ENCODING(char16_t, "S");
COCOA_TYPE_ENCODING(int, "i");
COCOA_TYPE_ENCODING(unsigned int, "I");
COCOA_TYPE_ENCODING(char32_t, "I");
COCOA_TYPE_ENCODING(long, "q");  // 64-bit long and NSInteger encode as long long
COCOA_TYPE_ENCODING(unsigned long, "Q");
COCOA_TYPE_ENCODING(long long, "q");
COCOA_TYPE_ENCODING(unsigned long long, "Q");
COCOA_TYPE_ENCODING(float, "f");
COCOA_TYPE_ENCODING(double, "d");
COCOA_TYPE_ENCODING(long double, "D");
COCOA_TYPE_ENCODING(char *, "*");
COCOA_TYPE_ENCODING(const char *, "*");
COCOA_TYPE_ENCODING(std::nullptr_t, "@");  // nil passed as an argument travels as an id
#undef COCOA_TYPE_ENCODING

// Every other pointer is pointer-like; the check treats all pointer-like codes alike.
template <class T>
struct type_encoding<T *> {
  static constexpr char value[] = "^v";
};
template <class R, class... A>
struct type_encoding<R (*)(A...)> {
  static constexpr char value[] = "^?";
};
// Enumerations travel as their underlying integer.
template <class T>
requires std::is_enum_v<T>
struct type_encoding<T> : type_encoding<std::underlying_type_t<T>> {
};

namespace detail {

template <class T>
inline constexpr std::size_t encoding_length = sizeof(type_encoding<T>::value) - 1;

template <class... T>
constexpr auto make_encoding() {
  std::array<char, (encoding_length<T> + ... + 0) + 1> out{};
  std::size_t i = 0;
  auto put = [&](const char *code, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) out[i++] = code[k];
  };
  (put(type_encoding<T>::value, encoding_length<T>), ...);
  out[i] = '\0';
  return out;
}

// The encoding a call site implies: result, self, _cmd, then the arguments, without offsets.
// One array per signature, so the run time checks each (method, signature) once.
template <class R, class... A>
struct caller_types {
  static constexpr auto value = make_encoding<R, id, SEL, A...>();
};

// nil written as nullptr is passed as an id, so that the callee reads a real zero pointer.
template <class A>
using pass_t = std::conditional_t<std::is_same_v<A, std::nullptr_t>, id, A>;

template <class R>
R zero() {
  if constexpr (!std::is_void_v<R>) return R{};
}

inline id as_id(Class cls) {
  return reinterpret_cast<id>(cls);
}

}  // namespace detail

// Sends sel to self with args; nil self answers R's zero value.
template <class R, class... A>
R send(id self, SEL sel, A... args) {
  if (self == nil) return detail::zero<R>();
  IMP imp =
      cocoa_msg_lookup(self, sel, detail::caller_types<R, detail::pass_t<A>...>::value.data());
  return reinterpret_cast<R (*)(id, SEL, detail::pass_t<A>...)>(imp)(
      self, sel, static_cast<detail::pass_t<A>>(args)...);
}

// Class methods: the receiver is the class object.
template <class R, class... A>
R send(Class cls, SEL sel, A... args) {
  return send<R, A...>(detail::as_id(cls), sel, args...);
}

// A literal nil receiver: nothing to send to.
template <class R, class... A>
R send(std::nullptr_t, SEL, A...) {
  return detail::zero<R>();
}

// The superclass's implementation, for overrides that extend it (-init, -dealloc). cls is the
// class whose method is running (for a class method, that class; its metaclass works too), not
// the receiver's class, so that a subclass of cls still reaches cls's superclass.
template <class R, class... A>
R send_super(id self, Class cls, SEL sel, A... args) {
  if (self == nil) return detail::zero<R>();
  IMP imp = cocoa_msg_lookup_super(self, cls, sel,
                                   detail::caller_types<R, detail::pass_t<A>...>::value.data());
  return reinterpret_cast<R (*)(id, SEL, detail::pass_t<A>...)>(imp)(
      self, sel, static_cast<detail::pass_t<A>>(args)...);
}

// Methods whose implementation is a C variadic function (stringWithFormat:, raise:format:).
// Fixed names the declared parameters and is given explicitly; the rest are passed through the
// ellipsis with the usual promotions. Only the fixed part is type checked.
//   cocoa::send_variadic<id, id>(NSString, sel_registerName("stringWithFormat:"), fmt, 42, obj);
template <class R, class... Fixed, class... Rest>
R send_variadic(id self, SEL sel, std::type_identity_t<Fixed>... fixed, Rest... rest) {
  if (self == nil) return detail::zero<R>();
  IMP imp = cocoa_msg_lookup(self, sel, detail::caller_types<R, Fixed...>::value.data());
  return reinterpret_cast<R (*)(id, SEL, Fixed..., ...)>(imp)(self, sel, fixed..., rest...);
}

template <class R, class... Fixed, class... Rest>
R send_variadic(Class cls, SEL sel, std::type_identity_t<Fixed>... fixed, Rest... rest) {
  return send_variadic<R, Fixed...>(detail::as_id(cls), sel, fixed..., rest...);
}

template <class R, class... Fixed, class... Rest>
R send_variadic(std::nullptr_t, SEL, std::type_identity_t<Fixed>..., Rest...) {
  return detail::zero<R>();
}

}  // namespace cocoa

#endif  // COCOA_MSGSEND_H

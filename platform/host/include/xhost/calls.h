// calls.h: calling plugin members by declaration, as host code does.
//
// The caller gives the C++ types: the result as the template argument, the arguments by their
// own types. Before anything runs, the host checks them against what the registered declaration
// implies (Integer -> int64_t, Int32 -> int32_t, Double -> double, Single -> float, Boolean ->
// RBBoolean, String -> xhost::String or REALstring, Ptr -> void*, Color -> uint32_t, classes,
// Variants and arrays -> xhost::Object or REALobject) and throws CallError naming both sides on a
// mismatch. An exception the plugin raised during the call (REALRaiseException) is thrown as
// HostException once the plugin function has returned.
//
// Ownership: arguments are lent to the plugin for the call. A String or Object result arrives as
// a handle; a raw REALstring or REALobject result is a reference the caller owns.
#ifndef XHOST_CALLS_H
#define XHOST_CALLS_H

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rb_abi.h"
#include "xhost/handles.h"

namespace xhost {

// A host exception raised by the plugin and not handled inside it. Carries the exception object
// (one reference) and what host code would read from it.
class HostException : public std::exception {
 public:
  explicit HostException(Object exception);
  const Object &exception() const { return exception_; }
  const std::string &className() const { return className_; }
  const std::string &message() const { return message_; }  // its Message, as bytes
  int64_t errorNumber() const { return errorNumber_; }
  const char *what() const noexcept override { return what_.c_str(); }

 private:
  Object exception_;
  std::string className_, message_, what_;
  int64_t errorNumber_ = 0;
};

// ---------------------------------------------------------------------------------------------
// C++ types and their binary types.
template <class T>
struct AbiOf {
  static_assert(sizeof(T) == 0,
                "xhost: no host type for this C++ type; use int64_t, int32_t, double, float, "
                "RBBoolean, uint32_t, void *, xhost::String, xhost::Object, REALstring or "
                "REALobject");
};
template <>
struct AbiOf<void> {
  static constexpr Abi abi = Abi::Void;
};

#define XHOST_PLAIN_ABI(T, A)          \
  template <>                          \
  struct AbiOf<T> {                    \
    static constexpr Abi abi = Abi::A; \
    using C = T;                       \
    static C in(T v) { return v; }     \
    static T out(C v) { return v; }    \
    static void discard(C) {}          \
  };
XHOST_PLAIN_ABI(int8_t, I8)
XHOST_PLAIN_ABI(int16_t, I16)
XHOST_PLAIN_ABI(int32_t, I32)
XHOST_PLAIN_ABI(long, I64)
XHOST_PLAIN_ABI(long long, I64)
XHOST_PLAIN_ABI(uint8_t, U8)
XHOST_PLAIN_ABI(uint16_t, U16)
XHOST_PLAIN_ABI(uint32_t, U32)
XHOST_PLAIN_ABI(unsigned long, U64)
XHOST_PLAIN_ABI(unsigned long long, U64)
XHOST_PLAIN_ABI(float, F32)
XHOST_PLAIN_ABI(double, F64)
#undef XHOST_PLAIN_ABI

template <class T>
struct AbiOf<T *> {  // Ptr, and ByRef parameters
  static constexpr Abi abi = Abi::Ptr;
  using C = T *;
  static C in(T *v) { return v; }
  static T *out(C v) { return v; }
  static void discard(C) {}
};

namespace detail {
void unlockResult(REALstring s);
void unlockResult(REALobject o);
}  // namespace detail

template <>
struct AbiOf<REALstring> {
  static constexpr Abi abi = Abi::String;
  using C = REALstring;
  static C in(REALstring s) { return s; }
  static REALstring out(C s) { return s; }
  static void discard(C s) { detail::unlockResult(s); }
};
template <>
struct AbiOf<REALobject> {
  static constexpr Abi abi = Abi::Object;
  using C = REALobject;
  static C in(REALobject o) { return o; }
  static REALobject out(C o) { return o; }
  static void discard(C o) { detail::unlockResult(o); }
};
template <>
struct AbiOf<String> {
  static constexpr Abi abi = Abi::String;
  using C = REALstring;
  static C in(const String &s) { return s.get(); }
  static String out(C s) { return String::adopt(s); }
  static void discard(C s) { detail::unlockResult(s); }
};
template <>
struct AbiOf<Object> {
  static constexpr Abi abi = Abi::Object;
  using C = REALobject;
  static C in(const Object &o) { return o.get(); }
  static Object out(C o) { return Object::adopt(o); }
  static void discard(C o) { detail::unlockResult(o); }
};

template <class T>
using AbiFor = AbiOf<std::remove_cvref_t<T>>;

// ---------------------------------------------------------------------------------------------
// What the templates below need from the host. Not for direct use.
namespace detail {

// A member found by declaration: its function and the binary signature its declaration implies.
struct Callable {
  void *function = nullptr;
  bool instance = false;  // the function takes the object first
  Abi result = Abi::Void;
  std::vector<Abi> params;
  std::string what;  // "NSRectZVK.Inset(dx as double, dy as double) as NSRectZVK"
};
Callable instanceMethod(REALobject self, std::string_view declaration);
Callable sharedMethod(std::string_view className, std::string_view declaration);
Callable globalMethod(std::string_view declaration);
// Throws CallError when the C++ signature does not fit.
void checkSignature(const Callable &c, Abi result, std::initializer_list<Abi> args);

// One call from host code into the plugin: REALRaiseException during it records the exception
// here, and the host raises it when the plugin function has returned. Scopes nest (a plugin
// function calling host code that calls the plugin again); each is per thread.
class CallScope {
 public:
  CallScope();
  ~CallScope();  // drops an exception that was never raised (the call left by a C++ throw)
  CallScope(const CallScope &) = delete;
  CallScope &operator=(const CallScope &) = delete;
  bool pending() const;
  void raisePending();  // throws HostException if one is pending; ends the scope's watch

  // What the host's raise records in the innermost call: the exception (one reference), and
  // whether the call unwinds at a raise by host code (a guarded call).
  struct Frame {
    REALobject pending = nullptr;
    bool unwinds = false;
    Frame *outer = nullptr;  // the enclosing call's frame on this thread
  };

 private:
  Frame frame_;  // on the caller's stack, as long as the call
};

// Properties by name, type-checked against the C++ type; the value travels as raw bytes (a
// String or Object value as its REALstring or REALobject, one reference for the reader).
enum class PropertyOwner : uint8_t { Instance, Shared, Module };
void getProperty(PropertyOwner owner, REALobject self, std::string_view className,
                 std::string_view name, Abi type, void *out);
void setProperty(PropertyOwner owner, REALobject self, std::string_view className,
                 std::string_view name, Abi type, const void *in);
// An instance property found once (BoundProperty), and its reads and writes on an object.
struct PropertyRef;
std::shared_ptr<const PropertyRef> bindProperty(REALobject self, std::string_view className,
                                                std::string_view name, Abi type);
void getBound(const PropertyRef &p, REALobject self, Abi type, void *out);
void setBound(const PropertyRef &p, REALobject self, Abi type, const void *in);

template <class R, class... A>
R invoke(const Callable &c, REALobject self, A &&...args) {
  using RA = AbiFor<R>;
  checkSignature(c, RA::abi, {AbiFor<A>::abi...});
  CallScope scope;
  auto run = [&]() -> decltype(auto) {
    if constexpr (std::is_void_v<R>) {
      if (c.instance)
        reinterpret_cast<void (*)(REALobject, typename AbiFor<A>::C...)>(c.function)(
            self, AbiFor<A>::in(args)...);
      else
        reinterpret_cast<void (*)(typename AbiFor<A>::C...)>(c.function)(AbiFor<A>::in(args)...);
    } else {
      using C = typename RA::C;
      if (c.instance)
        return reinterpret_cast<C (*)(REALobject, typename AbiFor<A>::C...)>(c.function)(
            self, AbiFor<A>::in(args)...);
      else
        return reinterpret_cast<C (*)(typename AbiFor<A>::C...)>(c.function)(
            AbiFor<A>::in(args)...);
    }
  };
  // A result of a call that raised is dropped: the exception is what the caller gets.
  if constexpr (std::is_void_v<R>) {
    run();
    scope.raisePending();
  } else {
    auto raw = run();
    if (scope.pending()) {
      RA::discard(raw);
      scope.raisePending();
    }
    return RA::out(raw);
  }
}

template <class T>
T readProperty(PropertyOwner owner, REALobject self, std::string_view cls, std::string_view name) {
  using TA = AbiFor<T>;
  typename TA::C raw{};
  getProperty(owner, self, cls, name, TA::abi, &raw);
  return TA::out(raw);
}

template <class T>
void writeProperty(PropertyOwner owner, REALobject self, std::string_view cls,
                   std::string_view name, const T &value) {
  using TA = AbiFor<T>;
  typename TA::C raw = TA::in(value);
  setProperty(owner, self, cls, name, TA::abi, &raw);
}

}  // namespace detail

// An instance property found by name once and then read and written as compiled host code
// reaches it: through its accessor or its place in the instance data, with no look-up by name.
// It serves every object whose class chain holds the class level that declares it; reads and
// writes check the object and the C++ type as Object::property does.
class BoundProperty {
 public:
  BoundProperty() = default;
  // The property Object::property<T>(name, asClass) reaches on o; throws CallError as it does.
  template <class T>
  static BoundProperty bind(const Object &o, std::string_view name, std::string_view asClass) {
    BoundProperty b;
    b.ref_ = detail::bindProperty(o.get(), asClass, name, AbiFor<T>::abi);
    return b;
  }
  explicit operator bool() const { return ref_ != nullptr; }
  template <class T>
  T read(const Object &self) const {
    using TA = AbiFor<T>;
    typename TA::C raw{};
    detail::getBound(*ref_, self.get(), TA::abi, &raw);
    return TA::out(raw);
  }
  template <class T>
  void write(const Object &self, const T &value) const {
    using TA = AbiFor<T>;
    typename TA::C raw = TA::in(value);
    detail::setBound(*ref_, self.get(), TA::abi, &raw);
  }

 private:
  std::shared_ptr<const detail::PropertyRef> ref_;
};

// ---------------------------------------------------------------------------------------------
template <class R, class... A>
R Object::call(std::string_view declaration, A &&...args) const {
  return detail::invoke<R>(detail::instanceMethod(object_, declaration), object_,
                           std::forward<A>(args)...);
}
template <class T>
T Object::property(std::string_view name, std::string_view asClass) const {
  return detail::readProperty<T>(detail::PropertyOwner::Instance, object_, asClass, name);
}
template <class T>
void Object::setProperty(std::string_view name, const T &value, std::string_view asClass) const {
  detail::writeProperty<T>(detail::PropertyOwner::Instance, object_, asClass, name, value);
}

}  // namespace xhost

#endif  // XHOST_CALLS_H

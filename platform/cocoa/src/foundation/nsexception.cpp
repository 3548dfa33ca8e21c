// nsexception.cpp: NSException and raising. A raised exception travels as one C++ exception
// type, objc_thrown_exception, which holds a reference on the NSException; catching it is
// the guarded region's business (seam), not catching it is the uncaught path (uncaught.cpp).
#include <dlfcn.h>
#include <execinfo.h>

#include <string>
#include <vector>

#include "cocoa/msgsend.h"
#include "cocoa/seam_abi.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

struct ExceptionObject : objc_object {
  id name;
  id reason;
  id userInfo;
  std::vector<void *> *frames;  // return addresses at the first throw; null before it
  id symbols;                   // callStackSymbols, made on first request
};

ExceptionObject *storage(id self) {
  return static_cast<ExceptionObject *>(self);
}

Class exception_class() {
  static Class c = cls("NSException");
  return c;
}

// An exception made by raise_owned whose +1 the throw takes over (see objc_exception_throw).
thread_local id t_handoff = nullptr;

}  // namespace

id make_exception(id name, id reason, id userInfo) {
  id e = class_createInstance(exception_class(), 0);
  ExceptionObject *x = storage(e);
  x->name = objc_retain(name);
  x->reason = objc_retain(reason);
  x->userInfo = objc_retain(userInfo);
  return e;
}

void raise(id name, const std::string &reasonUtf8) {
  id reason = make_string_utf8(reasonUtf8);
  id e = make_exception(name, reason, nullptr);
  objc_release(reason);
  raise_owned(e);
}

void raise_owned(id exception) {
  t_handoff = exception;
  objc_exception_throw(exception);
}

id exception_name(id exception) {
  return storage(exception)->name;
}
id exception_reason(id exception) {
  return storage(exception)->reason;
}

// The stack shown starts at objc_exception_throw, as on the real platform it starts in the
// throw machinery: the frames above it (this function, and whatever a sanitizer's backtrace
// interceptor adds) are dropped.
__attribute__((noinline)) void capture_call_stack(id exception) {
  if (!is_kind_of(exception, exception_class())) return;
  ExceptionObject *x = storage(exception);
  if (x->frames != nullptr) return;
  void *buffer[128];
  int n = backtrace(buffer, 128);
  int first = n > 0 ? 1 : 0;
  for (int i = 0; i < n && i < 4; ++i) {
    Dl_info info{};
    if (dladdr(buffer[i], &info) != 0 &&
        info.dli_saddr == reinterpret_cast<void *>(&objc_exception_throw)) {
      first = i;
      break;
    }
  }
  x->frames = new std::vector<void *>(buffer + first, buffer + n);
}

std::vector<std::string> call_stack_lines(id exception) {
  std::vector<std::string> lines;
  const std::vector<void *> *frames = storage(exception)->frames;
  if (frames == nullptr) return lines;
  for (size_t i = 0; i < frames->size(); ++i) {
    lines.push_back(call_stack_line(static_cast<int>(i), (*frames)[i]));
  }
  return lines;
}

namespace {

// ---- Class side.

id exception_with(id self, SEL, id name, id reason, id userInfo) {
  id made = cocoa::send<id>(cocoa::send<id>(self, sel("alloc")),
                            sel("initWithName:reason:userInfo:"), name, reason, userInfo);
  return autorelease(made);
}

// A nil format gives the reason "".
void raise_format(id, SEL, id name, id format, ...) {
  va_list ap;
  va_start(ap, format);
  std::u16string reason = format_units(format, ap);
  va_end(ap);
  id reasonString = make_string(reason);
  id e = make_exception(name, reasonString, nullptr);
  objc_release(reasonString);
  raise_owned(e);
}

// ---- Instance side.

id init_with(id self, SEL, id name, id reason, id userInfo) {
  ExceptionObject *x = storage(self);
  x->name = objc_retain(name);
  x->reason = objc_retain(reason);
  x->userInfo = objc_retain(userInfo);
  return self;
}

void raise_(id self, SEL) {
  objc_exception_throw(self);
}
id name(id self, SEL) {
  return storage(self)->name;
}
id reason(id self, SEL) {
  return storage(self)->reason;
}
id user_info(id self, SEL) {
  return storage(self)->userInfo;
}

// nil until the exception has been raised; the array lives as long as the exception.
id call_stack_symbols(id self, SEL) {
  ExceptionObject *x = storage(self);
  if (x->frames == nullptr) return nullptr;
  if (x->symbols == nullptr) {
    std::vector<id> strings;
    for (const std::string &line : call_stack_lines(self))
      strings.push_back(make_string_utf8(line));
    x->symbols = make_array(strings);
    for (id s : strings) objc_release(s);
  }
  return x->symbols;
}

id description(id self, SEL) {
  ExceptionObject *x = storage(self);
  return x->reason != nullptr ? x->reason : x->name;
}

BOOL is_equal(id self, SEL, id other) {
  if (self == other) return YES;
  if (other == nullptr || object_getClass(other) != object_getClass(self)) return NO;
  return cocoa::send<BOOL>(storage(self)->name, sel("isEqual:"), storage(other)->name);
}

NSUInteger hash(id self, SEL) {
  return cocoa::send<NSUInteger>(storage(self)->name, sel("hash"));
}

void dealloc(id self, SEL) {
  ExceptionObject *x = storage(self);
  objc_release(x->name);
  objc_release(x->reason);
  objc_release(x->userInfo);
  objc_release(x->symbols);
  delete x->frames;
  cocoa::send_super<void>(self, exception_class(), sel("dealloc"));
}

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kClassMethods() {
  static const MethodRecord table[] = {
      {"exceptionWithName:reason:userInfo:", imp(exception_with), "@40@0:8@16@24@32"},
      {"raise:format:", imp(raise_format), "v32@0:8@16@24"},
  };
  return table;
}
// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kInstanceMethods() {
  static const MethodRecord table[] = {
      {"initWithName:reason:userInfo:", imp(init_with), "@40@0:8@16@24@32"},
      {"raise", imp(raise_), "v16@0:8"},
      {"name", imp(name), "@16@0:8"},
      {"reason", imp(reason), "@16@0:8"},
      {"userInfo", imp(user_info), "@16@0:8"},
      {"callStackSymbols", imp(call_stack_symbols), "@16@0:8"},
      {"description", imp(description), "@16@0:8"},
      {"copyWithZone:", imp(copy_of_immutable), "@24@0:8^{_NSZone=}16"},
      {"isEqual:", imp(is_equal), "c24@0:8@16"},
      {"hash", imp(hash), "Q16@0:8"},
      {"dealloc", imp(dealloc), "v16@0:8"},
  };
  return table;
}

}  // namespace

void register_exceptions() {
  register_class({"NSException", "NSObject", "Foundation", sizeof(ExceptionObject), 0,
                  kInstanceMethods(), kClassMethods()});
}

}  // namespace cocoa::fn

extern "C" {

id const NSGenericException = cocoa::fn::constant_string("NSGenericException");
id const NSRangeException = cocoa::fn::constant_string("NSRangeException");
id const NSInvalidArgumentException = cocoa::fn::constant_string("NSInvalidArgumentException");
id const NSInternalInconsistencyException =
    cocoa::fn::constant_string("NSInternalInconsistencyException");
id const NSMallocException = cocoa::fn::constant_string("NSMallocException");

// Thread: any. Records the stack at the first throw, then unwinds as objc_thrown_exception.
// The thrown object holds its own reference; a reference handed over by raise_owned is
// dropped once that one is taken.
void objc_exception_throw(id exception) {
  if (exception == nullptr) cocoa::rt::fatal("objc_exception_throw(nil)");
  cocoa::fn::capture_call_stack(exception);
  objc_thrown_exception thrown(exception);
  if (cocoa::fn::t_handoff == exception) {
    cocoa::fn::t_handoff = nullptr;
    objc_release(exception);
  }
  throw thrown;
}

}  // extern "C"

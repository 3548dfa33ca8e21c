// ffi.cpp: libffi calls and closures.
#include "script/ffi.h"

#include <ffi.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qh::script {
namespace {

// Calls C functions whose signature is known only at run time, and builds C function pointers that
// lead back into C++ handlers. Both sides translate each Abi to a libffi type and prepare a cif
// once in the constructor. A CallPlan then takes one of two paths per call, plain register calls
// or ffi_call, and both end with the result in a CValue. A Closure runs the other way: libffi
// enters the trampoline, which unpacks the arguments, runs the handler and packs its result.
ffi_type *ffiType(xhost::Abi abi) {
  using xhost::Abi;
  switch (abi) {
    case Abi::Void:
      return &ffi_type_void;
    case Abi::I8:
      return &ffi_type_sint8;
    case Abi::I16:
      return &ffi_type_sint16;
    case Abi::I32:
      return &ffi_type_sint32;
    case Abi::I64:
      return &ffi_type_sint64;
    case Abi::U8:
      return &ffi_type_uint8;
    case Abi::U16:
      return &ffi_type_uint16;
    case Abi::U32:
      return &ffi_type_uint32;
    case Abi::U64:
      return &ffi_type_uint64;
    case Abi::F32:
      return &ffi_type_float;
    case Abi::F64:
      return &ffi_type_double;
    case Abi::Ptr:
    case Abi::String:
    case Abi::Object:
      return &ffi_type_pointer;
  }
  return &ffi_type_void;
}

// Integral results narrower than a register come back widened to ffi_arg; read them at their
// own width from there.
void narrowResult(xhost::Abi abi, ffi_arg raw, CValue *out) {
  using xhost::Abi;
  // The cast drops the upper bits, and the store through a 64-bit member fills the whole value. A
  // raw 0xFF becomes -1 for I8 but 255 for U8.
  switch (abi) {
    case Abi::I8:
      out->i64 = static_cast<int8_t>(raw);
      return;
    case Abi::I16:
      out->i64 = static_cast<int16_t>(raw);
      return;
    case Abi::I32:
      out->i64 = static_cast<int32_t>(raw);
      return;
    case Abi::U8:
      out->u64 = static_cast<uint8_t>(raw);
      return;
    case Abi::U16:
      out->u64 = static_cast<uint16_t>(raw);
      return;
    case Abi::U32:
      out->u64 = static_cast<uint32_t>(raw);
      return;
    // Direct calls bring 64-bit integers and pointers here, which need all their bits.
    default:
      out->u64 = raw;
  }
}

bool isNarrowIntegral(xhost::Abi abi) {
  using xhost::Abi;
  return abi == Abi::I8 || abi == Abi::I16 || abi == Abi::I32 || abi == Abi::U8 ||
         abi == Abi::U16 || abi == Abi::U32;
}

// Whether a value of this type travels in a general-purpose register, widened to 64 bits.
bool inIntegerRegister(xhost::Abi abi) {
  // Void is excluded too, so the constructor has to admit a Void result separately.
  return abi != xhost::Abi::Void && abi != xhost::Abi::F32 && abi != xhost::Abi::F64;
}

// An integral or pointer argument as the caller widens it into its register.
uint64_t widened(xhost::Abi abi, const CValue &c) {
  using xhost::Abi;
  // Signed types extend their sign and unsigned ones fill with zeros: an I32 of -1 becomes
  // 0xFFFFFFFFFFFFFFFF, a U32 of 4294967295 becomes 0x00000000FFFFFFFF.
  switch (abi) {
    case Abi::I8:
      return static_cast<uint64_t>(static_cast<int64_t>(c.i8));
    case Abi::I16:
      return static_cast<uint64_t>(static_cast<int64_t>(c.i16));
    case Abi::I32:
      return static_cast<uint64_t>(static_cast<int64_t>(c.i32));
    case Abi::U8:
      return c.u8;
    case Abi::U16:
      return c.u16;
    case Abi::U32:
      return c.u32;
    default:
      return c.u64;
  }
}

}  // namespace

struct CallPlan::Impl {
  xhost::Abi result;
  std::vector<xhost::Abi> params;
  // The cif keeps a pointer into this vector's storage, so it must not grow or change once
  // ffi_prep_cif has run.
  std::vector<ffi_type *> types;
  ffi_cif cif{};
  // On x86-64 a function whose arguments and result all travel in general-purpose registers
  // (integers, pointers, strings, objects; at most six arguments) is called as compiled code
  // calls it, with each argument widened into its register; any other goes through libffi.
  bool direct = false;
};

namespace {

// Casts fn to a function of n 64-bit integers. The default case reads six entries, so n must not
// exceed 6; for a Void function the returned value means nothing and the caller ignores it.
uint64_t callDirect(void *fn, const uint64_t *a, size_t n) {
  using F0 = uint64_t (*)();
  using F1 = uint64_t (*)(uint64_t);
  using F2 = uint64_t (*)(uint64_t, uint64_t);
  using F3 = uint64_t (*)(uint64_t, uint64_t, uint64_t);
  using F4 = uint64_t (*)(uint64_t, uint64_t, uint64_t, uint64_t);
  using F5 = uint64_t (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t);
  using F6 = uint64_t (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t);
  switch (n) {
    case 0:
      return reinterpret_cast<F0>(fn)();
    case 1:
      return reinterpret_cast<F1>(fn)(a[0]);
    case 2:
      return reinterpret_cast<F2>(fn)(a[0], a[1]);
    case 3:
      return reinterpret_cast<F3>(fn)(a[0], a[1], a[2]);
    case 4:
      return reinterpret_cast<F4>(fn)(a[0], a[1], a[2], a[3]);
    case 5:
      return reinterpret_cast<F5>(fn)(a[0], a[1], a[2], a[3], a[4]);
    default:
      return reinterpret_cast<F6>(fn)(a[0], a[1], a[2], a[3], a[4], a[5]);
  }
}

}  // namespace

CallPlan::CallPlan(xhost::Abi result, std::vector<xhost::Abi> params)
    : impl_(std::make_unique<Impl>()) {
  impl_->result = result;
  impl_->params = std::move(params);
  for (xhost::Abi a : impl_->params) impl_->types.push_back(ffiType(a));
  if (ffi_prep_cif(&impl_->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(impl_->params.size()),
                   ffiType(result), impl_->types.data()) != FFI_OK)
    throw std::runtime_error("libffi cannot prepare this call");
#if defined(__x86_64__)
  // With no parameters all_of is true, so an empty list with a Void result is direct; a single F64
  // parameter sends the call through libffi.
  impl_->direct = impl_->params.size() <= 6 &&
                  (result == xhost::Abi::Void || inIntegerRegister(result)) &&
                  std::all_of(impl_->params.begin(), impl_->params.end(), inIntegerRegister);
#endif
}

CallPlan::~CallPlan() = default;

const std::vector<xhost::Abi> &CallPlan::params() const {
  return impl_->params;
}

void CallPlan::call(void *fn, CValue *args, CValue *out) const {
  if (impl_->direct) {
    uint64_t registers[6];
    for (size_t i = 0; i < impl_->params.size(); ++i)
      registers[i] = widened(impl_->params[i], args[i]);
    uint64_t raw = callDirect(fn, registers, impl_->params.size());
    // Clearing comes after the call here, and a Void result leaves out all zero.
    std::memset(out, 0, sizeof *out);
    if (impl_->result != xhost::Abi::Void) narrowResult(impl_->result, raw, out);
    return;
  }
  constexpr size_t kInline = 16;
  // Up to 16 argument pointers stay on the stack; a 17th moves them all to the vector.
  void *inlineValues[kInline];
  std::vector<void *> moreValues;
  size_t n = impl_->params.size();
  void **values = inlineValues;
  if (n > kInline) {
    moreValues.resize(n);
    values = moreValues.data();
  }
  // Every member of the union starts at the same address, so libffi reads each argument at the
  // width its type gives.
  for (size_t i = 0; i < n; ++i) values[i] = &args[i];
  // This runs before ffi_call reads the arguments, so out must not overlap args.
  std::memset(out, 0, sizeof *out);
  // libffi writes narrow integers as a full ffi_arg, so the buffer must hold that as well as any
  // CValue.
  union {
    ffi_arg integral;
    CValue value;
  } raw;
  std::memset(&raw, 0, sizeof raw);
  ffi_call(&impl_->cif, FFI_FN(fn), &raw, values);
  if (isNarrowIntegral(impl_->result))
    narrowResult(impl_->result, raw.integral, out);
  else
    *out = raw.value;
}

struct Closure::Impl {
  xhost::Abi result;
  std::vector<xhost::Abi> params;
  std::vector<ffi_type *> types;
  Handler handler;
  ffi_cif cif{};
  ffi_closure *closure = nullptr;

  // Static, because libffi takes a plain function pointer; the Impl arrives through user, as given
  // to ffi_prep_closure_loc.
  static void trampoline(ffi_cif *, void *ret, void **args, void *user) {
    Impl *self = static_cast<Impl *>(user);
    std::vector<CValue> in(self->params.size());
    for (size_t i = 0; i < self->params.size(); ++i) {
      // Only the type's own bytes are copied over the zeros, with no sign extension: the handler
      // must read an I8 through i8, since i64 would not show -1.
      std::memset(&in[i], 0, sizeof in[i]);
      std::memcpy(&in[i], args[i], ffiType(self->params[i])->size);
    }
    CValue out;
    std::memset(&out, 0, sizeof out);
    self->handler(in, out);
    // A Void function has no result to store, so ret stays untouched.
    if (self->result == xhost::Abi::Void) return;
    if (isNarrowIntegral(self->result)) {
      // Results narrower than a register are returned widened to ffi_arg.
      using xhost::Abi;
      // The handler's result is read at its own width and then extended: an I16 of -2 is returned
      // as 0xFFFFFFFFFFFFFFFE in a 64-bit ffi_arg.
      ffi_arg wide = 0;
      switch (self->result) {
        case Abi::I8:
          wide = static_cast<ffi_arg>(static_cast<int64_t>(out.i8));
          break;
        case Abi::I16:
          wide = static_cast<ffi_arg>(static_cast<int64_t>(out.i16));
          break;
        case Abi::I32:
          wide = static_cast<ffi_arg>(static_cast<int64_t>(out.i32));
          break;
        case Abi::U8:
          wide = out.u8;
          break;
        case Abi::U16:
          wide = out.u16;
          break;
        // Only U32 is left here, because isNarrowIntegral has let no other type in.
        default:
          wide = out.u32;
          break;
      }
      std::memcpy(ret, &wide, sizeof wide);
    } else {
      // Copies just the type's size: 4 bytes for F32, 8 for F64.
      std::memcpy(ret, &out, ffiType(self->result)->size);
    }
  }
};

Closure::Closure(xhost::Abi result, std::vector<xhost::Abi> params, Handler handler)
    : impl_(std::make_unique<Impl>()) {
  impl_->result = result;
  impl_->params = std::move(params);
  impl_->handler = std::move(handler);
  for (xhost::Abi a : impl_->params) impl_->types.push_back(ffiType(a));
  if (ffi_prep_cif(&impl_->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(impl_->params.size()),
                   ffiType(result), impl_->types.data()) != FFI_OK)
    throw std::runtime_error("libffi cannot prepare this closure");
  // libffi gives two addresses for one closure: the returned one is for writing and freeing, code_
  // is the one to call.
  impl_->closure = static_cast<ffi_closure *>(ffi_closure_alloc(sizeof(ffi_closure), &code_));
  if (!impl_->closure) throw std::runtime_error("libffi cannot allocate a closure");
  if (ffi_prep_closure_loc(impl_->closure, &impl_->cif, &Impl::trampoline, impl_.get(), code_) !=
      FFI_OK)
    throw std::runtime_error("libffi cannot prepare this closure");
}

Closure::~Closure() {
  // From here on the pointer from code() is dead, so the Closure must outlive everything that may
  // still call it.
  if (impl_ && impl_->closure) ffi_closure_free(impl_->closure);
}

}  // namespace qh::script

// ffi.cpp: libffi calls and closures.
#include "script/ffi.h"

#include <ffi.h>

#include <cstring>
#include <stdexcept>

namespace qh::script {
namespace {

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
    default:
      out->u64 = raw;
  }
}

bool isNarrowIntegral(xhost::Abi abi) {
  using xhost::Abi;
  return abi == Abi::I8 || abi == Abi::I16 || abi == Abi::I32 || abi == Abi::U8 ||
         abi == Abi::U16 || abi == Abi::U32;
}

}  // namespace

struct CallPlan::Impl {
  xhost::Abi result;
  std::vector<xhost::Abi> params;
  std::vector<ffi_type *> types;
  ffi_cif cif{};
};

CallPlan::CallPlan(xhost::Abi result, std::vector<xhost::Abi> params)
    : impl_(std::make_unique<Impl>()) {
  impl_->result = result;
  impl_->params = std::move(params);
  for (xhost::Abi a : impl_->params) impl_->types.push_back(ffiType(a));
  if (ffi_prep_cif(&impl_->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(impl_->params.size()),
                   ffiType(result), impl_->types.data()) != FFI_OK)
    throw std::runtime_error("libffi cannot prepare this call");
}

CallPlan::~CallPlan() = default;

const std::vector<xhost::Abi> &CallPlan::params() const {
  return impl_->params;
}

void CallPlan::call(void *fn, CValue *args, CValue *out) const {
  constexpr size_t kInline = 16;
  void *inlineValues[kInline];
  std::vector<void *> moreValues;
  size_t n = impl_->params.size();
  void **values = inlineValues;
  if (n > kInline) {
    moreValues.resize(n);
    values = moreValues.data();
  }
  for (size_t i = 0; i < n; ++i) values[i] = &args[i];
  std::memset(out, 0, sizeof *out);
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

  static void trampoline(ffi_cif *, void *ret, void **args, void *user) {
    Impl *self = static_cast<Impl *>(user);
    std::vector<CValue> in(self->params.size());
    for (size_t i = 0; i < self->params.size(); ++i) {
      std::memset(&in[i], 0, sizeof in[i]);
      std::memcpy(&in[i], args[i], ffiType(self->params[i])->size);
    }
    CValue out;
    std::memset(&out, 0, sizeof out);
    self->handler(in, out);
    if (self->result == xhost::Abi::Void) return;
    if (isNarrowIntegral(self->result)) {
      // Results narrower than a register are returned widened to ffi_arg.
      using xhost::Abi;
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
        default:
          wide = out.u32;
          break;
      }
      std::memcpy(ret, &wide, sizeof wide);
    } else {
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
  impl_->closure = static_cast<ffi_closure *>(ffi_closure_alloc(sizeof(ffi_closure), &code_));
  if (!impl_->closure) throw std::runtime_error("libffi cannot allocate a closure");
  if (ffi_prep_closure_loc(impl_->closure, &impl_->cif, &Impl::trampoline, impl_.get(), code_) !=
      FFI_OK)
    throw std::runtime_error("libffi cannot prepare this closure");
}

Closure::~Closure() {
  if (impl_ && impl_->closure) ffi_closure_free(impl_->closure);
}

}  // namespace qh::script

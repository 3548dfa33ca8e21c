// ffi.h: calls into plugin functions and functions the plugin calls back (event
// implementations, delegates), with the C signature a declaration implies, through libffi.
#ifndef QUILL_HOST_SCRIPT_FFI_H
#define QUILL_HOST_SCRIPT_FFI_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "xhost/handles.h"

namespace qh::script {

// One argument or result in C form: wide enough for every binary type.
union CValue {
  int64_t i64;
  uint64_t u64;
  int32_t i32;
  uint32_t u32;
  int16_t i16;
  uint16_t u16;
  int8_t i8;
  uint8_t u8;
  double f64;
  float f32;
  void *ptr;
  REALstring str;
  REALobject obj;
};

// A C signature prepared once for libffi, for any number of calls of functions of that
// signature.
class CallPlan {
 public:
  CallPlan(xhost::Abi result, std::vector<xhost::Abi> params);
  ~CallPlan();
  CallPlan(const CallPlan &) = delete;
  CallPlan &operator=(const CallPlan &) = delete;
  const std::vector<xhost::Abi> &params() const;
  // Calls fn(args...); the result lands in *out (zeroed first).
  void call(void *fn, CValue *args, CValue *out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A C function made at run time: calling code with the C signature (params) -> result runs
// handler with the arguments read into CValues; the handler writes the result.
class Closure {
 public:
  using Handler = std::function<void(const std::vector<CValue> &args, CValue &result)>;
  Closure(xhost::Abi result, std::vector<xhost::Abi> params, Handler handler);
  ~Closure();
  Closure(const Closure &) = delete;
  Closure &operator=(const Closure &) = delete;
  void *code() const { return code_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  void *code_ = nullptr;
};

}  // namespace qh::script

#endif  // QUILL_HOST_SCRIPT_FFI_H

// delegates.cpp: the host class "Delegate": a routine of host code handed to a plugin.
//
// As with MemoryBlock, the instance data (16 bytes) holds nothing the plugin reads: the invoker
// is kept beside the object, keyed by it, and dropped when the delegate dies (a freed object's
// address may be a new object's).
#include <unordered_map>

#include "internal.h"
#include "xhost/delegates.h"

namespace xhost::detail {
namespace {

constexpr const char *kDelegateClass = "Delegate";

HostClass *gDelegate = nullptr;

std::unordered_map<const void *, void *> &invokers() {
  static auto *table = new std::unordered_map<const void *, void *>;
  return *table;
}

// The invoker slot of a live delegate; null for a live object that is no delegate. Under the
// state lock.
void **invokerOf(REALobject o, const char *what) {
  ObjRec &r = liveRecord(o, what);
  if (!gDelegate || !r.cls->isKindOf(gDelegate)) return nullptr;
  return &invokers()[o];
}

void finalizeDelegate(REALobject o) {
  invokers().erase(o);
}

}  // namespace

void installDelegateClass(State &s) {
  auto cls = std::make_unique<HostClass>();
  cls->name = kDelegateClass;
  cls->kind = ClassKind::Builtin;
  cls->ownDataSize = 16;
  cls->dataOffset = static_cast<int64_t>(kREALobjectDataOffset);
  cls->finalize = &finalizeDelegate;
  gDelegate = cls.get();
  s.byName.emplace(lowerCase(cls->name), cls.get());
  s.classes.push_back(std::move(cls));
}

// The function through which the plugin calls a delegate object; null for nil, for an object
// that is no delegate and for a delegate made with no routine.
void *impl_REALGetDelegateInvoker(REALobject delegate) {
  if (!delegate) return nullptr;
  State &s = state();
  std::lock_guard guard(s.lock);
  void **slot = invokerOf(delegate, "PluginGetDelegateInvoker");
  return slot ? *slot : nullptr;
}

}  // namespace xhost::detail

namespace xhost {

Object newDelegate(void *invoker) {
  Object delegate = Host::get().newObject("Delegate");
  detail::State &s = detail::state();
  std::lock_guard guard(s.lock);
  *detail::invokerOf(delegate.get(), "newDelegate") = invoker;
  return delegate;
}

void *delegateInvoker(const Object &delegate) {
  if (!delegate) throw CallError("delegateInvoker of nil");
  detail::State &s = detail::state();
  std::lock_guard guard(s.lock);
  void **slot = detail::invokerOf(delegate.get(), "delegateInvoker");
  if (!slot)
    throw CallError("delegateInvoker of a " + delegate.className() + ", which is no Delegate");
  return *slot;
}

}  // namespace xhost

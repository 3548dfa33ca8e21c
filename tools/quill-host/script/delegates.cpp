// delegates.cpp: AddressOf handed to the plugin. A parameter whose type is a delegate a class or
// module declares takes a host delegate object; its invoker is a C function (a libffi closure)
// with the C signature of the delegate's declaration, R invoker(REALobject delegate, args...),
// which calls the script's routine. The plugin reaches it through REALGetDelegateInvoker.
#include <cstring>

#include "script/interp.h"
#include "xhost/delegates.h"

namespace qh::script {

Value Interpreter::delegateObject(const Value &routine, const Member &declaration, Pos pos) {
  const Routine &r = *routine.fn->routine;
  bool fits = r.params.size() == declaration.sig.params.size() &&
              r.result.empty() == !declaration.sig.hasResult;
  for (size_t i = 0; fits && i < r.params.size(); ++i)
    fits = equalsNoCase(typeOf(r.params[i].type, r.params[i].pos).name(),
                        declaration.paramTypes[i].name()) &&
           !r.params[i].byRef && !declaration.sig.params[i].byRef;
  if (fits && declaration.sig.hasResult)
    fits = equalsNoCase(typeOf(r.result, r.pos).name(), declaration.result.name());
  if (!fits)
    throw SyntaxError(pos, "AddressOf " + r.name + " does not match the delegate \"" +
                               declaration.sig.text + "\"");
  std::vector<xhost::Abi> params{xhost::Abi::Object};
  for (const Type &t : declaration.paramTypes) params.push_back(abiOf(t));
  xhost::Abi result = declaration.sig.hasResult ? abiOf(declaration.result) : xhost::Abi::Void;
  // The closure outlives the call: the plugin may keep the delegate object. It holds the
  // routine and its object only weakly, so that a kept delegate keeps no script object alive.
  RoutineRef target{routine.fn->routine, routine.fn->owner, nullptr};
  std::weak_ptr<ObjectRef> self = routine.fn->self;
  bool method = routine.fn->self != nullptr;
  const Member *decl = &declaration;
  auto closure = std::make_unique<Closure>(
      result, params,
      [this, target, self, method, decl](const std::vector<CValue> &in, CValue &out) {
        RoutineRef call = target;
        call.self = self.lock();
        if (method && !call.self) {
          std::memset(&out, 0, sizeof out);
          return;
        }
        delegateCall(call, decl, in, out);
      });
  Value object = Value::object(xhost::newDelegate(closure->code()));
  closures_.push_back(std::move(closure));
  return object;
}

// The plugin calls a delegate: as with an event, the arguments are lent, a String or object
// result hands one reference to the plugin, and a failure of the script waits in `deferred`
// until the plugin function returns.
void Interpreter::delegateCall(const RoutineRef &target, const Member *declaration,
                               const std::vector<CValue> &in, CValue &out) {
  std::memset(&out, 0, sizeof out);
  try {
    Value self;
    if (target.self) {
      self.kind = Kind::Object;
      self.obj = target.self;
    }
    std::vector<Arg> args;
    for (size_t i = 0; i < declaration->paramTypes.size(); ++i)
      args.push_back({fromC(in[i + 1], declaration->paramTypes[i], false), nullptr});
    const Routine &routine = *target.routine;
    Value r = callRoutine(routine, self, target.owner, args, routine.pos);
    if (!declaration->sig.hasResult) return;
    Value v = convert(r, declaration->result, routine.pos, "the result of " + routine.name);
    out = toC(v, declaration->result, routine.pos);
    xhost::Abi abi = abiOf(declaration->result);
    if (abi == xhost::Abi::String && out.str) out.str = xhost::String(v.str).release();
    if (abi == xhost::Abi::Object && out.obj) out.obj = xhost::Object(v.obj->handle).release();
  } catch (const ScriptException &) {
    defer(out);
  } catch (const std::exception &) {  // SyntaxError, AssertFailure, the host's errors
    defer(out);
  }
}

}  // namespace qh::script

// events.cpp: the script's classes. Each derives from a class of the plugin or the host and is
// defined with the host as host code's own subclass; each Event handler becomes a C function
// (a libffi closure) with the C signature of the event's declaration, which the plugin obtains
// through REALGetEventInstance and calls like any event implementation.
#include <cstring>

#include "script/interp.h"
#include "xhost/host.h"

namespace qh::script {

void Interpreter::defineClasses() {
  for (const auto &def : program_.classes) {
    if (def->superName.empty())
      throw SyntaxError(def->pos, "the class " + def->name +
                                      " needs a superclass of the plugin or the host: Class " +
                                      def->name + " Inherits ...");
    const ClassEntry *super = catalog_.findClass(def->superName);
    if (!super) throw SyntaxError(def->pos, "unknown class " + def->superName);
    if (catalog_.findClass(def->name) || catalog_.findModule(def->name))
      throw SyntaxError(def->pos, "the name " + def->name + " is taken");
    ClassEntry &entry = catalog_.addScriptClass(*def, super);
    xhost::SubclassSpec subclass{def->name, super->name, {}};
    for (const auto &handler : def->events) {
      const Member *event = nullptr;
      for (const ClassEntry *c = super; c && !event; c = c->super)
        for (const Member &m : c->events)
          if (equalsNoCase(m.sig.name, handler->name)) event = &m;
      if (!event) throw SyntaxError(handler->pos, super->name + " has no event " + handler->name);
      bool fits = event->sig.params.size() == handler->params.size() &&
                  event->sig.hasResult == !handler->result.empty();
      for (size_t i = 0; fits && i < handler->params.size(); ++i)
        fits = equalsNoCase(typeOf(handler->params[i].type, handler->params[i].pos).name(),
                            event->paramTypes[i].name()) &&
               !handler->params[i].byRef && !event->sig.params[i].byRef;
      if (fits && event->sig.hasResult)
        fits = equalsNoCase(typeOf(handler->result, handler->pos).name(), event->result.name());
      if (!fits)
        throw SyntaxError(handler->pos,
                          "the handler does not match the event \"" + event->sig.text + "\"");
      std::vector<xhost::Abi> params{xhost::Abi::Object};
      for (const Type &t : event->paramTypes) params.push_back(abiOf(t));
      xhost::Abi result = event->sig.hasResult ? abiOf(event->result) : xhost::Abi::Void;
      const Routine *routine = handler.get();
      const ClassEntry *cls = &entry;
      auto closure = std::make_unique<Closure>(
          result, params, [this, cls, routine, event](const std::vector<CValue> &in, CValue &out) {
            eventCall(cls, routine, event, in, out);
          });
      subclass.events.push_back({event->sig.name, closure->code()});
      closures_.push_back(std::move(closure));
    }
    try {
      xhost::Host::get().defineSubclass(subclass);
    } catch (const xhost::CallError &e) {
      throw SyntaxError(def->pos, e.what());
    }
  }
}

// The plugin calls an event: the arguments are lent (the script takes references of its own),
// a String or object result hands one reference to the plugin. Nothing may unwind through the
// plugin's frames, so a failure of the script is kept in `deferred` and the plugin sees the
// zero result.
void Interpreter::eventCall(const ClassEntry *cls, const Routine *handler, const Member *event,
                            const std::vector<CValue> &in, CValue &out) {
  std::memset(&out, 0, sizeof out);
  try {
    Value self = Value::borrowObject(in[0].obj);
    std::vector<Arg> args;
    for (size_t i = 0; i < event->paramTypes.size(); ++i)
      args.push_back({fromC(in[i + 1], event->paramTypes[i], false), nullptr});
    Value r = callRoutine(*handler, self, cls, args, handler->pos);
    if (!event->sig.hasResult) return;
    Value v = convert(r, event->result, handler->pos, "the result of " + handler->name);
    out = toC(v, event->result, handler->pos);
    xhost::Abi abi = abiOf(event->result);
    if (abi == xhost::Abi::String && out.str) out.str = xhost::String(v.str).release();
    if (abi == xhost::Abi::Object && out.obj) out.obj = xhost::Object(v.obj->handle).release();
  } catch (const ScriptException &) {
    defer(out);
  } catch (const std::exception &) {  // SyntaxError, AssertFailure, the host's errors
    defer(out);
  }
  // Anything else is no failure of the script's: a Cocoa exception raised in the handler
  // (NSExceptionZVK.RaiseException) goes on through the plugin's frames to the plugin's guard,
  // as it would leave host code in the real host.
}

void Interpreter::defer(CValue &out) {
  if (!deferred) deferred = std::current_exception();
  std::memset(&out, 0, sizeof out);
}

}  // namespace qh::script

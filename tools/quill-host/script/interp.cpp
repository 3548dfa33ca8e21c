// interp.cpp: frames, variables, routine calls and host exceptions.
#include "script/interp.h"

#include <sys/resource.h>

#include <mutex>
#include <unordered_map>

#include "xhost/host.h"

namespace qh::script {
namespace {

// Script calls nest C++ frames; the recursion stops with an exception while half the thread's
// stack is still free (the frames are larger in sanitizer builds, so depth alone would not do).
size_t stackBudget() {
  rlimit limit{};
  size_t total = 8u << 20;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    total = static_cast<size_t>(limit.rlim_cur);
  return total / 2;
}

}  // namespace

Interpreter::Interpreter(const Program &program, Catalog &catalog)
    : program_(program), catalog_(catalog) {
  stackBase_ = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  frames_.emplace_back();  // its first scope holds the script's global variables
  for (const auto &r : program_.routines) {
    std::string key = lowerCase(r->name);
    if (routines_.count(key))
      throw SyntaxError(r->pos, "the routine " + r->name + " is defined twice");
    routines_[key] = r.get();
  }
}

Interpreter::~Interpreter() = default;

void Interpreter::run() {
  defineClasses();
  // The main code's variables live in the global scope, where routines see them.
  for (const StmtPtr &s : program_.main) {
    Flow f = exec(*s);
    if (f == Flow::Return) break;  // Return at the top level ends the script
    if (f != Flow::Normal) throw SyntaxError(s->pos, "Exit or Continue outside a loop");
  }
  raiseDeferred();
}

void Interpreter::releaseValues() {
  frames_.resize(1);
  frames_[0].vars.clear();
  frames_[0].scopeStarts.assign(1, 0);
  frames_[0].self = Value();
  deferred = nullptr;
}

void Interpreter::rethrowDeferred() {
  std::exception_ptr e = deferred;
  deferred = nullptr;
  std::rethrow_exception(e);
}

uint32_t Interpreter::nameId(std::string_view name) {
  static std::mutex lock;
  static std::unordered_map<std::string, uint32_t> ids;
  std::lock_guard guard(lock);
  return ids.emplace(lowerCase(name), static_cast<uint32_t>(ids.size() + 1)).first->second;
}

VarPtr *Interpreter::findVariable(uint32_t id) {
  Frame &f = frame();
  for (auto it = f.vars.rbegin(); it != f.vars.rend(); ++it)
    if (it->id == id) return &it->var;
  if (frames_.size() > 1) {
    // The globals: the first scope of the main code's frame.
    Frame &main = frames_.front();
    size_t end = main.scopeStarts.size() > 1 ? main.scopeStarts[1] : main.vars.size();
    for (size_t i = end; i-- > 0;)
      if (main.vars[i].id == id) return &main.vars[i].var;
  }
  return nullptr;
}

void Interpreter::declare(uint32_t id, const std::string &name, const Type &t, Value v, Pos pos) {
  Frame &f = frame();
  for (size_t i = f.scopeStarts.back(); i < f.vars.size(); ++i)
    if (f.vars[i].id == id) throw SyntaxError(pos, "the variable " + name + " is declared twice");
  auto var = std::make_shared<Variable>();
  var->type = t;
  var->value = declaredAs(std::move(v), t);
  f.vars.push_back({id, std::move(var)});
}

const Routine *Interpreter::findRoutine(const std::string &name) const {
  auto it = routines_.find(lowerCase(name));
  return it == routines_.end() ? nullptr : it->second;
}

void Interpreter::checkClassExists(const std::string &name, Pos pos) const {
  if (!catalog_.findClass(name)) throw SyntaxError(pos, "unknown class " + name);
}

// A class, once known, stays in the catalog: the type is read once per written type.
Type Interpreter::typeOf(const TypeName &t, Pos pos) const {
  if (t.resolved && t.resolvedIn == &catalog_) return *t.resolved;
  Type type = typeFromName(t.name, t.array);
  if (type.base == Base::Object && !type.className.empty()) checkClassExists(type.className, pos);
  classOf(type);
  t.resolved = std::make_shared<const Type>(type);
  t.resolvedIn = &catalog_;
  return type;
}

Value Interpreter::callRoutine(const Routine &r, const Value &self, const ClassEntry *owner,
                               std::vector<Arg> &args, Pos pos) {
  static const size_t budget = stackBudget();
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  size_t used = stackBase_ > here ? stackBase_ - here : 0;
  if (used > budget) raiseHost("StackOverflowException", "Stack overflow");
  size_t fixed = r.params.size();
  bool hasParamArray = fixed > 0 && r.params.back().paramArray;
  if (hasParamArray) --fixed;
  if (args.size() > fixed && !hasParamArray)
    throw SyntaxError(pos, r.name + " takes " + std::to_string(r.params.size()) +
                               " arguments, not " + std::to_string(args.size()));

  // Arguments are bound in the caller's frame (defaults too), then the new frame opens.
  Frame callee;
  callee.self = self;
  callee.owner = owner;
  callee.routine = &r;
  struct WriteBack {
    const Expr *target;
    VarPtr var;
  };
  std::vector<WriteBack> writeBacks;
  for (size_t i = 0; i < fixed; ++i) {
    const Param &p = r.params[i];
    Type t = typeOf(p.type, p.pos);
    VarPtr var;
    if (i < args.size()) {
      Arg &a = args[i];
      if (p.byRef) {
        if (a.expr && a.expr->kind == ExprKind::Name)
          if (VarPtr *found = findVariable(nameId(*a.expr))) var = *found;
        if (var && var->type.name() != t.name())
          throw SyntaxError(a.expr->pos, "ByRef parameter " + p.name + " is " + t.name() +
                                             "; the variable is " + var->type.name());
        if (!var) {
          if (!a.expr) throw SyntaxError(pos, "ByRef parameter " + p.name + " needs a variable");
          var = std::make_shared<Variable>(Variable{t, convert(a.value, t, a.expr->pos, p.name)});
          writeBacks.push_back({a.expr, var});
        }
      } else {
        var = std::make_shared<Variable>(
            Variable{t, convert(a.value, t, a.expr ? a.expr->pos : pos, p.name)});
      }
    } else if (p.defaultValue) {
      var =
          std::make_shared<Variable>(Variable{t, convert(eval(*p.defaultValue), t, p.pos, p.name)});
    } else if (p.optional) {
      var = std::make_shared<Variable>(Variable{t, declaredAs(defaultValue(t), t)});
    } else {
      throw SyntaxError(pos, "not enough arguments for " + r.name + ": " + p.name + " is missing");
    }
    callee.vars.push_back({nameId(p, p.name), std::move(var)});
  }
  if (hasParamArray) {
    const Param &p = r.params.back();
    Type t = typeOf(p.type, p.pos);
    Type element = t.element();
    Value list = Value::array(element);
    for (size_t i = fixed; i < args.size(); ++i)
      list.arr->items.push_back(convert(args[i].value, element, pos, p.name));
    t.array = true;
    callee.vars.push_back({nameId(p, p.name), std::make_shared<Variable>(Variable{t, list})});
  }

  Type resultType = r.result.empty() ? Type{} : typeOf(r.result, r.pos);
  frames_.push_back(std::move(callee));
  Flow f;
  try {
    f = execBlock(r.body);
  } catch (...) {
    frames_.pop_back();
    throw;
  }
  Value result = std::move(frame().result);
  frames_.pop_back();
  if (!r.result.empty())
    result = f == Flow::Return ? convert(result, resultType, pos, "the result of " + r.name)
                               : defaultValue(resultType);
  // ByRef arguments that were no plain variable (an element, a property) get their value back
  // in the caller's frame.
  for (WriteBack &w : writeBacks) assign(*w.target, w.var->value);
  return result;
}

void Interpreter::raiseHost(const std::string &className, const std::string &message) {
  std::string cls = catalog_.findClass(className) ? className : "RuntimeException";
  xhost::Object e = xhost::Host::get().newObject(cls);
  e.setProperty("Message", makeString(message, xhost::kEncodingUTF8).str);
  throw ScriptException{Value::object(std::move(e))};
}

// Every string the script computes is one host code would hold: the empty text is nil, the
// host's empty string, whatever encoding it would have had.
Value Interpreter::makeString(const std::string &bytes, uint32_t encoding) {
  if (bytes.empty()) return Value::string(xhost::String());
  return Value::string(xhost::String(bytes, encoding));
}

}  // namespace qh::script

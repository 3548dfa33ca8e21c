// interp.h: the evaluator. It walks the program tree over script values, resolves names against
// the script's own variables, routines and classes, then the built-in functions, then what the
// plugin and the host registered (the catalog), and calls plugin functions through libffi.
//
// Implemented across interp*.cpp (frames, statements, expressions), ops.cpp (operators),
// convert.cpp (conversions between types), builtins.cpp, text.cpp (string members and
// functions), arrays.cpp, binding.cpp (plugin members) and events.cpp (script classes).
#ifndef QUILL_HOST_SCRIPT_INTERP_H
#define QUILL_HOST_SCRIPT_INTERP_H

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/ast.h"
#include "script/catalog.h"
#include "script/ffi.h"
#include "script/value.h"
#include "xhost/arrays.h"

namespace qh::script {

// A host exception travelling through the script: raised by Raise, by the plugin (pending
// after a call) or by the interpreter itself (an index out of bounds, a Nil object).
struct ScriptException {
  Value exception;  // a host object of the RuntimeException family (or any class raised)
};

struct Variable {
  Type type;
  Value value;
};
using VarPtr = std::shared_ptr<Variable>;

// One argument as the caller wrote it: its value, and the expression it came from, so that a
// ByRef parameter can write back.
struct Arg {
  Value value;
  const Expr *expr = nullptr;
};

enum class Flow : uint8_t {
  Normal,
  Return,
  Exit,  // Exit with no word, or Exit For/While/Do: `loopWord` says which
  Continue,
};

class Interpreter {
 public:
  Interpreter(const Program &program, Catalog &catalog);
  ~Interpreter();
  Interpreter(const Interpreter &) = delete;
  Interpreter &operator=(const Interpreter &) = delete;

  // Defines the script's classes with the host, then runs the main code. Throws
  // ScriptException (uncaught), SyntaxError or AssertFailure.
  void run();

  // Drops every value the script holds (variables, classes' closures stay), before accounting.
  void releaseValues();

  // Calls a routine of the script with Self bound (Nil for a global routine).
  Value callRoutine(const Routine &r, const Value &self, const ClassEntry *owner,
                    std::vector<Arg> &args, Pos pos);

  // A failure inside a function the plugin called (an event handler) cannot unwind through the
  // plugin's frames: it is kept here and raised once the plugin function has returned.
  std::exception_ptr deferred;
  void raiseDeferred() {
    if (deferred) [[unlikely]]
      rethrowDeferred();
  }
  [[noreturn]] void rethrowDeferred();

  // Raises a host exception of this class (RuntimeException when the host lacks it).
  [[noreturn]] void raiseHost(const std::string &className, const std::string &message);

  // Values (convert.cpp).
  Value convert(const Value &v, const Type &t, Pos pos, const std::string &what);
  // How well v fits t for overload resolution: -1 not at all, 0 exactly, higher is worse.
  int fitCost(const Value &v, const Type &t) const;
  // v converted by its class's Operator_Convert to t; false when the class has none for t.
  bool operatorConvert(const Value &v, const Type &t, Pos pos, Value &out);
  Value makeString(const std::string &bytes, uint32_t encoding);
  // v known from now on as a value of the declared type t (see Value::declared).
  Value declaredAs(Value v, const Type &t) const;
  // The class whose members and overloads apply to v: the declared one, else the run-time one.
  const ClassEntry *staticClass(const Value &v) const;
  // The catalog's entry for an object's run-time class (null when the catalog lacks it).
  const ClassEntry *runtimeClass(const Value &v) const;
  // The catalog's entry for an object type's class (null for any object or an unknown class).
  const ClassEntry *classOf(const Type &t) const;
  // Whether the object v is of the object type t's class (the host's class test).
  bool isA(const Value &v, const Type &t) const;

 private:
  // A frame's variables are found by the number of their name, innermost first: those of the
  // open block scopes lie one after another, each scope from where `scopeStarts` says.
  struct Binding {
    uint32_t id;
    VarPtr var;
  };
  struct Frame {
    Frame() { scopeStarts.push_back(0); }
    std::vector<Binding> vars;
    std::vector<uint32_t> scopeStarts;
    Value self;
    const ClassEntry *owner = nullptr;  // the script class whose routine runs
    const Routine *routine = nullptr;
    Value result;
  };
  // Opens a block scope in the current frame for as long as it lives.
  struct ScopeGuard {
    explicit ScopeGuard(Interpreter &in) : interp(in) {
      Frame &f = interp.frame();
      f.scopeStarts.push_back(static_cast<uint32_t>(f.vars.size()));
    }
    ~ScopeGuard() {
      Frame &f = interp.frame();
      f.vars.resize(f.scopeStarts.back());
      f.scopeStarts.pop_back();
    }
    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;
    Interpreter &interp;
  };

  // Frames and names (interp.cpp).
  Frame &frame() { return frames_.back(); }
  // Names are compared by number: every spelling of a name (names ignore case) has one, the
  // same for the whole process; a node keeps its name's number once it has run.
  static uint32_t nameId(std::string_view name);
  template <class Node>
  static uint32_t nameId(const Node &node, const std::string &name) {
    if (!node.nameId) node.nameId = nameId(name);
    return node.nameId;
  }
  static uint32_t nameId(const Expr &e) { return nameId(e, e.text); }
  // The variable of this name the running code sees (its frame's, then the globals); null when
  // none. It stays valid while its scope is open.
  VarPtr *findVariable(uint32_t id);
  Variable *variable(const Expr &name) {
    VarPtr *v = findVariable(nameId(name));
    return v ? v->get() : nullptr;
  }
  void declare(uint32_t id, const std::string &name, const Type &t, Value v, Pos pos);
  const Routine *findRoutine(const std::string &name) const;
  Type typeOf(const TypeName &t, Pos pos) const;
  void checkClassExists(const std::string &name, Pos pos) const;

  // Statements (interp_stmt.cpp).
  Flow execBlock(const Block &block);
  Flow exec(const Stmt &s);
  Flow execStatement(const Stmt &s);
  Flow execVar(const Stmt &s);
  Flow execFor(const Stmt &s);
  Flow execForEach(const Stmt &s);
  Flow execLoop(const Stmt &s);
  Flow execSelect(const Stmt &s);
  Flow execTry(const Stmt &s);
  bool loopEnds(Flow f, const char *word, Flow &out);
  std::string loopWord_;  // the word of the pending Exit or Continue

  // Expressions (interp_expr.cpp).
  Value eval(const Expr &e);
  std::vector<Arg> evalArgs(const std::vector<ExprPtr> &args);
  // The arguments of one call evaluated into a list of the interpreter's: calls nest, each
  // takes a list from the pool and gives it back emptied, so a call allocates nothing for them.
  struct ArgList {
    ArgList(Interpreter &in, const std::vector<ExprPtr> &exprs);
    ~ArgList();
    ArgList(const ArgList &) = delete;
    ArgList &operator=(const ArgList &) = delete;
    Interpreter &interp;
    std::vector<Arg> list;
  };
  std::vector<std::vector<Arg>> argLists_;  // the pool
  Value evalName(const Expr &e, std::vector<Arg> *args);
  Value evalMember(const Expr &e, std::vector<Arg> *args);
  Value evalCall(const Expr &e);
  Value evalBinary(const Expr &e);
  Value evalChain(const Expr &e);
  Value evalNew(const Expr &e);
  Value index(const Value &target, std::vector<Arg> &args, Pos pos);
  void assign(const Expr &target, Value v);
  void assignIndex(Value target, std::vector<Arg> &args, Value v, Pos pos);
  bool staticTarget(const Expr &left, const ClassEntry *&cls, const ModuleEntry *&mod);
  // site: the expression that names the member, which keeps what it found (null for none).
  Value objectMember(const Value &target, const std::string &name, std::vector<Arg> *args, Pos pos,
                     const Expr *site = nullptr);
  Value objectMemberOf(const Value &target, const std::string &name, std::vector<Arg> *args,
                       Pos pos, const Expr *site);
  void findObjectMember(MemberCache &m, const Value &target, const std::string &name, bool hasArgs);
  Value selfMember(const std::string &name, std::vector<Arg> *args, Pos pos, bool &found);
  // site: the name's expression, which keeps the global functions found (null for none).
  Value globalMember(const std::string &name, std::vector<Arg> *args, Pos pos, bool &found,
                     const Expr *site = nullptr);

  // Operators (ops.cpp).
  Value binary(const std::string &op, const Value &l, const Value &r, Pos pos);
  Value unary(const std::string &op, const Value &v, Pos pos);
  bool equalValues(const Value &l, const Value &r, Pos pos);
  int compareValues(const Value &l, const Value &r, Pos pos);
  bool isSame(const Value &l, const Value &r) const;

  // Built-in functions and members of non-object values (builtins.cpp, text.cpp, arrays.cpp).
  bool builtin(const std::string &name, std::vector<Arg> &args, Pos pos, Value &out);
  bool stringMember(const Value &s, const std::string &name, std::vector<Arg> *args, Pos pos,
                    Value &out);
  bool numberMember(const Value &n, const std::string &name, std::vector<Arg> *args, Pos pos,
                    Value &out);
  bool arrayMember(const Value &a, const std::string &name, std::vector<Arg> *args, Pos pos,
                   Value &out);
  bool encodingMember(const Value &e, const std::string &name, Pos pos, Value &out);
  std::string textOf(const Value &v, Pos pos);  // a String's text as UTF-8
  Value stringArg(std::vector<Arg> &args, size_t i, Pos pos, const char *fn);
  int64_t integerArg(std::vector<Arg> &args, size_t i, Pos pos, const char *fn);

  // The plugin's and host's members (binding.cpp).
  // owner and name say what is called in a message ("NSRectZVK", "Union"; no owner for a global).
  Value callMembers(const std::vector<const Member *> &candidates, const Value *self,
                    std::vector<Arg> &args, Pos pos, std::string_view owner, std::string_view name);
  Value readProperty(const PropertyEntry &p, const Value *self, Pos pos);
  void writeProperty(const PropertyEntry &p, const Value *self, const Value &v, Pos pos);
  Value constantValue(const ConstantEntry &c, Pos pos);
  Value newObject(const std::string &className, std::vector<Arg> &args, Pos pos);
  CValue toC(const Value &v, const Type &t, Pos pos);
  bool directC(const Value &v, const Type &t, CValue &c) const;
  bool declaredFits(const ClassEntry *declared, const Type &t) const;
  const CallPlan &planOf(const Member &m, bool withSelf);
  Value callPlugin(const Member &m, bool withSelf, CValue *cargs);
  // Arrays crossing into the plugin and back (host_arrays.cpp).
  xhost::Array arrayToHost(const Value &v, const Type &t, Pos pos);
  void arrayFromHost(const xhost::Array &a, Value &target);
  Value arrayValue(REALobject array, const Type &t, bool adopt);
  // A Variant holding a host array as a script array of type t; false for any other value.
  bool hostArrayAs(const Value &v, const Type &t, Value &out);
  Value fromC(const CValue &c, const Type &t, bool adopt);

  // The host's MemoryBlock (memory_block.cpp).
  bool isMemoryBlock(const Value &v) const;
  Value newMemoryBlock(std::vector<Arg> &args, Pos pos);
  bool memoryBlockMember(const Value &block, const std::string &name, std::vector<Arg> &args,
                         const Value *value, Pos pos, Value &out);

  // The host's Variants (variant.cpp).
  bool isVariantBox(const Value &v) const;
  Value convertValue(const Value &v, const Type &t, Pos pos, const std::string &what);
  Value toVariant(const Value &v, Pos pos);  // a plain value boxed; others as they are
  Value unboxed(const Value &v);             // the value a box holds; others as they are
  bool variantAs(const Value &v, const Type &t, Value &out);  // a box read as t

  // Script classes (events.cpp).
  void defineClasses();
  void eventCall(const ClassEntry *cls, const Routine *handler, const Member *event,
                 const std::vector<CValue> &in, CValue &out);
  void defer(CValue &out);  // keeps the exception being handled for after the plugin call
  // AddressOf handed to a plugin parameter of a delegate type (delegates.cpp): a host delegate
  // object whose invoker calls the routine.
  Value delegateObject(const Value &routine, const Member &declaration, Pos pos);
  void delegateCall(const RoutineRef &target, const Member *declaration,
                    const std::vector<CValue> &in, CValue &out);
  const Routine *scriptMethod(const ClassEntry *cls, const std::string &name,
                              const ClassEntry *&owner) const;

  const Program &program_;
  Catalog &catalog_;
  std::deque<Frame> frames_;  // a deque: references to a frame survive deeper calls
  std::vector<std::unique_ptr<Closure>> closures_;
  std::map<std::string, const Routine *> routines_;  // by lower-case name
  uintptr_t stackBase_ = 0;                          // the stack where the script started
};

}  // namespace qh::script

#endif  // QUILL_HOST_SCRIPT_INTERP_H

// interp_expr.cpp: expressions, names, members, indexing and assignment.
#include "script/encodings.h"
#include "script/interp.h"

namespace qh::script {
namespace {

// Args is null when a name is written without parentheses and an empty list when it is written as
// f(). Callees that do not care get the caller's own empty vector, returned by reference, so none
// must outlive the call it is passed to.
std::vector<Arg> &orNone(std::vector<Arg> *args, std::vector<Arg> &none) {
  return args ? *args : none;
}

}  // namespace

// Evaluates left to right and pairs each value with the expression it came from, which the syntax
// tree still owns. The vector belongs to the caller, so assign can append the assigned value to
// it.
std::vector<Arg> Interpreter::evalArgs(const std::vector<ExprPtr> &args) {
  std::vector<Arg> out;
  out.reserve(args.size());
  for (const ExprPtr &a : args) out.push_back({eval(*a), a.get()});
  return out;
}

Interpreter::ArgList::ArgList(Interpreter &in, const std::vector<ExprPtr> &exprs) : interp(in) {
  // The list leaves the pool before any argument is evaluated. An argument that is itself a call,
  // as in f(g(1)), therefore finds the pool without this list and fills another one.
  if (!in.argLists_.empty()) {
    list = std::move(in.argLists_.back());
    in.argLists_.pop_back();
  }
  list.reserve(exprs.size());
  for (const ExprPtr &a : exprs) {
    // A number written as such is made here, as eval would make it, without the call.
    if (a->kind == ExprKind::Integer)
      list.push_back({Value::integer(a->integer), a.get()});
    else if (a->kind == ExprKind::Double)
      list.push_back({Value::number(a->number), a.get()});
    else
      list.push_back({in.eval(*a), a.get()});
  }
}

Interpreter::ArgList::~ArgList() {
  // Clearing first drops the argument values now, so a pooled list keeps only its capacity and
  // does not hold script objects alive until its next use.
  list.clear();
  constexpr size_t kPooled = 64;  // deeper nesting than this allocates as before
  if (interp.argLists_.size() < kPooled) interp.argLists_.push_back(std::move(list));
}

Value Interpreter::eval(const Expr &e) {
  switch (e.kind) {
    case ExprKind::Integer:
      return Value::integer(e.integer);
    case ExprKind::Double:
      return Value::number(e.number);
    case ExprKind::String:
      return makeString(e.text, xhost::kEncodingUTF8);
    case ExprKind::Boolean:
      return Value::boolean(e.boolean);
    case ExprKind::Nil:
      return Value::nil();
    case ExprKind::Color:
      return Value::color(e.color);
    case ExprKind::Name:
      // The null argument list marks a bare name. A name that is called comes through evalCall
      // with a list, even if that list is empty.
      return evalName(e, nullptr);
    case ExprKind::Self:
      if (!frame().owner) throw SyntaxError(e.pos, "Self is only known inside a class");
      return frame().self;
    case ExprKind::Member:
    case ExprKind::Call:
      return evalChain(e);
    case ExprKind::Unary:
      return unary(e.text, eval(*e.left), e.pos);
    case ExprKind::Binary:
      return evalBinary(e);
    case ExprKind::New:
      return evalNew(e);
    // The class name is checked before the Nil test, so the check also runs when the value is Nil.
    // Nil is an instance of nothing and gives False, while any other value that is not an object
    // is an error.
    case ExprKind::IsA: {
      Value v = eval(*e.left);
      checkClassExists(e.type.name, e.pos);
      if (v.isNil()) return Value::boolean(false);
      if (v.kind != Kind::Object)
        throw SyntaxError(e.pos, "IsA needs an object, not " + kindName(v));
      return Value::boolean(Catalog::isA(v.objectPtr(), e.type.name));
    }
    case ExprKind::AddressOf: {
      Value d;
      d.kind = Kind::Delegate;
      d.fn = std::make_shared<RoutineRef>();
      const ClassEntry *owner = nullptr;
      // Inside a method the name is first looked up from the run-time class of Self, so an
      // override in a subclass is what gets bound. The delegate then shares ownership of the
      // object and records the class that defines the method, both of which index needs to call
      // it.
      if (frame().owner && frame().self.kind == Kind::Object) {
        const ClassEntry *cls = catalog_.findClass(frame().self.obj->className);
        if (const Routine *r = scriptMethod(cls, e.text, owner)) {
          d.fn->routine = r;
          d.fn->owner = owner;
          d.fn->self = frame().self.obj;
          return d;
        }
      }
      // A plain routine leaves owner and self unset, and index tells the two sorts of delegate
      // apart by that empty self.
      d.fn->routine = findRoutine(e.text);
      if (!d.fn->routine) throw SyntaxError(e.pos, "AddressOf: no routine " + e.text);
      return d;
    }
  }
  throw SyntaxError(e.pos, "cannot evaluate this expression");
}

// An operator chain written at one level (1 + 2 + ... + n) leans left as deep as it is long:
// its left spine is walked in a loop, each right operand evaluated in turn.
Value Interpreter::evalBinary(const Expr &top) {
  // For 1 + 2 + 3 the spine holds the outer + and then the inner one, and e stops at 1. Read
  // backwards it gives 1 + 2 = 3 and then 3 + 3 = 6, without a nested eval for each operator.
  std::vector<const Expr *> spine;
  const Expr *e = &top;
  for (; e->kind == ExprKind::Binary; e = e->left.get()) spine.push_back(e);
  Value l = eval(*e);
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    const Expr &b = **it;
    // And / Or on Booleans stop as soon as the left side decides.
    if ((b.text == "and" || b.text == "or") && l.kind == Kind::Boolean) {
      // False And x compares true with false and True Or x compares false with true. Both differ,
      // so l already is the answer and the right side is not evaluated. The loop still goes on to
      // the operators further out.
      if ((b.text == "and") != l.truthy()) continue;
      Value r = eval(*b.right);
      if (r.kind != Kind::Boolean)
        throw SyntaxError(b.pos, "'" + b.text + "' needs two Booleans or two Integers");
      // Here the left side was True for And or False for Or, so the result is simply the right
      // side.
      l = Value::boolean(r.truthy());
      continue;
    }
    // Every other operator evaluates its right side in full, and so do And and Or when the left
    // value is not a Boolean.
    l = binary(b.text, l, eval(*b.right), b.pos);
  }
  return l;
}

// A chain of members, calls and indexes (r.Union(s).Union(t), s.Trim.Uppercase, f(1)(2)) is
// evaluated from its innermost receiver outwards in a loop. A link is a member or a call of a
// member on a receiver that is not a plain name, or a call of anything but a name or a member;
// what remains at the bottom (a name, a class's or module's member, a call of a name) is
// evaluated as it is.
Value Interpreter::evalChain(const Expr &top) {
  // Links are collected from the outside in. For s.Trim.Uppercase the Uppercase node becomes a
  // link and e stops at s.Trim, because its left is a plain name that may be a variable, a class
  // or a module.
  std::vector<const Expr *> links;
  const Expr *e = &top;
  for (;;) {
    const Expr &l = *e->left;
    if (e->kind == ExprKind::Member && l.kind != ExprKind::Name) {
      links.push_back(e);
      e = &l;
    } else if (e->kind == ExprKind::Call && l.kind == ExprKind::Member &&
               l.left->kind != ExprKind::Name) {
      // This link stands for two nodes, the call and the member it calls, so the walk steps over
      // both to the receiver. The loop below takes the member's name from link.left.
      links.push_back(e);
      e = l.left.get();
    } else if (e->kind == ExprKind::Call && l.kind != ExprKind::Name &&
               l.kind != ExprKind::Member) {
      links.push_back(e);
      e = &l;
    } else {
      break;
    }
    // Only members and calls are certain to have the left side that the next round reads, so a
    // literal, a New or an operator at the bottom ends the walk.
    if (e->kind != ExprKind::Member && e->kind != ExprKind::Call) break;
  }
  // When nothing was peeled off, eval would come straight back here with the same node and never
  // end, so the node goes directly to evalMember or evalCall. Otherwise eval is fine: if it enters
  // evalChain again, that call stops at its first step.
  Value v =
      e == &top ? (e->kind == ExprKind::Member ? evalMember(*e, nullptr) : evalCall(*e)) : eval(*e);
  // The innermost link was pushed last, so the reverse walk applies them in the order they are
  // written. The arguments of a link are evaluated only after its receiver.
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    const Expr &link = **it;
    if (link.kind == ExprKind::Member) {
      v = objectMember(v, link.text, nullptr, link.pos, &link);
      continue;
    }
    // The list lives for one round of the loop, so it is back in the pool before the next link
    // takes one.
    ArgList pooled(*this, link.args);
    std::vector<Arg> &args = pooled.list;
    if (link.left->kind == ExprKind::Member)
      v = objectMember(v, link.left->text, &args, link.left->pos, link.left.get());
    else
      v = index(v, args, link.pos);
  }
  return v;
}

Value Interpreter::evalCall(const Expr &e) {
  // This is settled before the arguments are evaluated, because a type name would fail as a value.
  // A variable called ctype hides the conversion, and the call then indexes that variable.
  const Expr &left = *e.left;
  // CType(value, Type): the second argument is a type, not a value.
  if (left.kind == ExprKind::Name && equalsNoCase(left.text, "ctype") && !variable(left)) {
    if (e.args.size() != 2 || e.args[1]->kind != ExprKind::Name)
      throw SyntaxError(e.pos, "CType takes a value and a type name");
    Value v = eval(*e.args[0]);
    TypeName written;
    written.name = e.args[1]->text;
    Type t = typeOf(written, e.args[1]->pos);
    // A Boolean does not go through convert here: True becomes 1 and False becomes 0.
    if (t.isNumber() && v.kind == Kind::Boolean) return Value::integer(v.truthy() ? 1 : 0);
    return convert(v, t, e.args[0]->pos, "CType");
  }
  // The arguments are evaluated before the name or member is looked up, so their side effects
  // happen even when that lookup then fails.
  ArgList pooled(*this, e.args);
  std::vector<Arg> &args = pooled.list;
  if (left.kind == ExprKind::Name) return evalName(left, &args);
  if (left.kind == ExprKind::Member) return evalMember(left, &args);
  return index(eval(left), args, e.pos);
}

Value Interpreter::evalNew(const Expr &e) {
  ArgList pooled(*this, e.args);
  std::vector<Arg> &args = pooled.list;
  // The type is resolved after the arguments have run. An object type without a class name is
  // refused as well, since newObject has to know which class to make.
  Type t = typeOf(e.type, e.pos);
  if (t.base != Base::Object || t.className.empty())
    throw SyntaxError(e.pos, "New makes objects of classes, not " + t.name());
  return newObject(t.className, args, e.pos);
}

Value Interpreter::evalName(const Expr &e, std::vector<Arg> *args) {
  const std::string &name = e.text;
  std::vector<Arg> none;
  // Variables come first and hide everything else of the same name. With arguments the value
  // itself is indexed or called: a(3) reads an element, d(3) calls a delegate, and a() gives the
  // value back.
  if (Variable *v = variable(e)) {
    if (!args) return v->value;
    return index(v->value, *args, e.pos);
  }
  bool found = false;
  // Self's members must be tried before the cache, because the answer depends on the object the
  // routine is running for and not on the site alone.
  if (frame().owner) {
    Value r = selfMember(name, args, e.pos, found);
    if (found) return r;
  }
  // What the name is when it is neither a variable nor Self's member does not change while the
  // script runs: the site keeps the routine or the global functions it found.
  if (const MemberCache *m = e.members.get()) {
    if (m->method) return callRoutine(*m->method, Value(), nullptr, orNone(args, none), e.pos);
    return callMembers(m->candidates, nullptr, orNone(args, none), e.pos, {}, name);
  }
  if (const Routine *routine = findRoutine(name)) {
    e.members = std::make_unique<MemberCache>();
    e.members->method = routine;
    return callRoutine(*routine, Value(), nullptr, orNone(args, none), e.pos);
  }
  Value out;
  // Built-in functions are matched by lower-case name and leave no cache entry, so this step and
  // the failed routine search before it are repeated at each evaluation.
  if (builtin(lowerCase(name), orNone(args, none), e.pos, out)) return out;
  // The site is handed on so that global functions can be cached. Module properties and constants
  // are not, and come back to this search each time.
  Value r = globalMember(name, args, e.pos, found, &e);
  if (found) return r;
  if (catalog_.findClass(name) || catalog_.findModule(name))
    throw SyntaxError(e.pos, name + " is a class or module, not a value");
  throw SyntaxError(e.pos, "unknown name " + name);
}

// Whether left names a class or module (a plain name that is no variable).
bool Interpreter::staticTarget(const Expr &left, const ClassEntry *&cls, const ModuleEntry *&mod) {
  // Both results are reset first, so after the call at most one is set. A class wins over a module
  // of the same name, and a variable hides both.
  cls = nullptr;
  mod = nullptr;
  if (left.kind != ExprKind::Name || variable(left)) return false;
  cls = catalog_.findClass(left.text);
  if (!cls) mod = catalog_.findModule(left.text);
  return cls || mod;
}

Value Interpreter::evalMember(const Expr &e, std::vector<Arg> *args) {
  const std::string &name = e.text;
  std::vector<Arg> none;
  const Expr &left = *e.left;
  if (left.kind == ExprKind::Name) {
    if (Variable *v = variable(left)) {
      // The member's code may assign the variable: the object it holds is kept alive (and a
      // value of another kind copied) while the member runs.
      if (v->value.kind != Kind::Object)
        return objectMember(Value(v->value), name, args, e.pos, &e);
      std::shared_ptr<ObjectRef> keep = v->value.obj;
      return objectMemberOf(v->value, name, args, e.pos, &e);
    }
  }
  // This comes after the variable test and before the class and module lookup, so a variable
  // called encodings hides the table, while a class or module of that name is hidden by it.
  if (left.kind == ExprKind::Name && equalsNoCase(left.text, "encodings")) {
    const EncodingInfo *enc = encodingByName(name);
    if (!enc) throw SyntaxError(e.pos, "Encodings has no member " + name);
    return Value::encoding(enc->code);
  }
  const ClassEntry *cls;
  const ModuleEntry *mod;
  if (staticTarget(left, cls, mod)) {
    std::vector<const Member *> candidates;
    if (cls) {
      // A script's shared method is called as soon as one is met, with the class that defines it
      // as owner. Catalog methods are gathered along the whole chain instead, so callMembers can
      // choose among the overloads of the superclasses too.
      for (const ClassEntry *c = cls; c; c = c->super) {
        if (c->script)
          for (const auto &m : c->script->methods)
            if (m->shared && equalsNoCase(m->name, name))
              return callRoutine(*m, Value(), c, orNone(args, none), e.pos);
        for (const Member &m : c->sharedMethods)
          if (equalsNoCase(m.sig.name, name)) candidates.push_back(&m);
      }
      if (!candidates.empty())
        return callMembers(candidates, nullptr, orNone(args, none), e.pos, cls->name, name);
      // Properties and constants need a second walk, because a shared method in a superclass still
      // takes precedence over a property in the class itself.
      for (const ClassEntry *c = cls; c; c = c->super) {
        for (const PropertyEntry &p : c->sharedProperties)
          if (equalsNoCase(p.name, name)) {
            Value v = readProperty(p, nullptr, e.pos);
            // Arguments after a property index its value, so Prop(2) reads element 2. Without the
            // explicit move the conditional expression would copy v.
            return args ? index(v, *args, e.pos) : Value(std::move(v));
          }
        for (const ConstantEntry &k : c->constants)
          if (equalsNoCase(k.name, name)) return constantValue(k, e.pos);
      }
      throw SyntaxError(e.pos, "the class " + cls->name + " has no shared member " + name);
    }
    for (const Member &m : mod->methods)
      if (equalsNoCase(m.sig.name, name)) candidates.push_back(&m);
    if (!candidates.empty())
      return callMembers(candidates, nullptr, orNone(args, none), e.pos, mod->name, name);
    for (const PropertyEntry &p : mod->properties)
      if (equalsNoCase(p.name, name)) {
        Value v = readProperty(p, nullptr, e.pos);
        return args ? index(v, *args, e.pos) : Value(std::move(v));
      }
    for (const ConstantEntry &k : mod->constants)
      if (equalsNoCase(k.name, name)) return constantValue(k, e.pos);
    throw SyntaxError(e.pos, "the module " + mod->name + " has no member " + name);
  }
  // What remains is a name that is neither a variable, a class nor a module, such as a property of
  // Self or a global function. Its value is found first and the member is then looked up on that.
  return objectMember(eval(left), name, args, e.pos, &e);
}

const Routine *Interpreter::scriptMethod(const ClassEntry *cls, const std::string &name,
                                         const ClassEntry *&owner) const {
  // The walk starts at cls and goes up, so the first match is the override closest to the object.
  // Owner becomes the class that defines the method and is left untouched when nothing is found. A
  // null cls finds nothing.
  for (const ClassEntry *c = cls; c; c = c->super) {
    if (!c->script) continue;
    for (const auto &m : c->script->methods)
      if (equalsNoCase(m->name, name)) {
        owner = c;
        return m.get();
      }
  }
  return nullptr;
}

// What a member of an object is, found by its name once for the object's run-time class
// (m.runtime) and the class it is declared as (m.declared).
void Interpreter::findObjectMember(MemberCache &m, const Value &target, const std::string &name,
                                   bool hasArgs) {
  m.memoryBlock = isMemoryBlock(target);
  // A script's method runs by the object's own class (it may override); the plugin's and
  // host's members are found from the class the value is declared as.
  if ((m.method = scriptMethod(m.runtime, name, m.owner))) return;
  const PropertyEntry *prop = nullptr;
  // Methods are gathered over the whole chain, nearest class first, while the property is taken
  // from the nearest class that has one.
  for (const ClassEntry *c = m.declared; c; c = c->super) {
    for (const Member &f : c->methods)
      if (equalsNoCase(f.sig.name, name)) m.candidates.push_back(&f);
    if (!prop)
      for (const PropertyEntry &p : c->properties)
        if (equalsNoCase(p.name, name)) prop = &p;
  }
  // When a property and methods share a name, x.Foo reads the property and x.Foo(1) calls a
  // method. At most one of the two is left in the cache, and objectMemberOf relies on that.
  if (prop && (!hasArgs || m.candidates.empty())) {
    m.property = prop;
    m.candidates.clear();
  }
}

const ClassEntry *Interpreter::runtimeClass(const Value &v) const {
  ObjectRef &o = *v.obj;
  // The class entry is remembered on the object together with its catalog, so an interpreter with
  // another catalog looks it up again. An unknown class stays null, is searched again next time,
  // and must be tested for by the caller.
  if (!o.entry || o.entryCatalog != &catalog_) {
    // Most objects are of the very class they are declared as.
    const ClassEntry *d = v.declared;
    if (d && (d->hostName == &o.className || d->name == o.className)) {
      d->hostName = &o.className;
      o.entry = d;
    } else {
      o.entry = catalog_.findClass(o.className);
    }
    o.entryCatalog = &catalog_;
  }
  return o.entry;
}

// A member of an object: a method of its script class, else a property, method or constant of
// the class it is declared as, found once per site for the classes met there.
Value Interpreter::objectMemberOf(const Value &target, const std::string &name,
                                  std::vector<Arg> *args, Pos pos, const Expr *site) {
  std::vector<Arg> none;
  const ClassEntry *runtime = runtimeClass(target);
  if (!runtime) throw SyntaxError(pos, "the class " + target.obj->className + " is unknown");
  const ClassEntry *cls = staticClass(target);
  std::unique_ptr<MemberCache> local;
  // The cache sits on the syntax node and survives between evaluations. Callers without a site get
  // a temporary one, so the code below has a single path.
  if (site && !site->members) site->members = std::make_unique<MemberCache>();
  if (!site) local = std::make_unique<MemberCache>();
  MemberCache &m = site ? *site->members : *local;
  // The entry is good for one pair of classes. A loop over objects of mixed classes refills it
  // whenever the pair changes. A member node is evaluated either as the callee of a call or alone,
  // so the presence of arguments is not part of the key.
  if (!m.filled || m.runtime != runtime || m.declared != cls) {
    m = MemberCache();
    m.runtime = runtime;
    m.declared = cls;
    findObjectMember(m, target, name, args != nullptr);
    // Set last, so a lookup that throws leaves the entry unfilled and the next evaluation starts
    // over.
    m.filled = true;
  }
  // The null stands for the value to store, which only assign passes. A false result means the
  // name was not handled there, and the search goes on with the members of the class.
  if (m.memoryBlock) {
    Value out;
    if (memoryBlockMember(target, name, orNone(args, none), nullptr, pos, out)) return out;
  }
  if (m.method) return callRoutine(*m.method, target, m.owner, orNone(args, none), pos);
  if (m.property) {
    if (!args) return readProperty(*m.property, &target, pos);
    return index(readProperty(*m.property, &target, pos), *args, pos);
  }
  if (!m.candidates.empty())
    return callMembers(m.candidates, &target, orNone(args, none), pos, cls->name, name);
  // Constants come last and are not cached, so they are searched for at each evaluation. Arguments
  // given to one are ignored.
  for (const ClassEntry *c = cls; c; c = c->super)
    for (const ConstantEntry &k : c->constants)
      if (equalsNoCase(k.name, name)) return constantValue(k, pos);
  throw SyntaxError(pos, kindName(target) + " has no member " + name);
}

Value Interpreter::objectMember(const Value &target, const std::string &name,
                                std::vector<Arg> *args, Pos pos, const Expr *site) {
  if (target.kind == Kind::Object) return objectMemberOf(target, name, args, pos, site);
  std::vector<Arg> none;
  Value out;
  switch (target.kind) {
    case Kind::Nil:
      // There is no break here: raiseHost is relied on not to return, or Nil would be handled as a
      // String.
      raiseHost("NilObjectException", "This object is Nil (" + name + ")");
    case Kind::String:
      // The handlers of strings, numbers and arrays get args as it is, null included, so they can
      // tell s.Name from s.Name().
      if (stringMember(target, name, args, pos, out)) return out;
      break;
    case Kind::Integer:
    case Kind::Double:
    case Kind::Boolean:
    case Kind::Color:
      if (numberMember(target, name, args, pos, out)) return out;
      break;
    case Kind::Array:
      if (arrayMember(target, name, args, pos, out)) return out;
      break;
    case Kind::Encoding:
      if (encodingMember(target, name, pos, out)) return out;
      break;
    case Kind::Delegate:
      // d.Invoke(1) and d(1) take the same path through index.
      if (equalsNoCase(name, "Invoke")) return index(target, orNone(args, none), pos);
      break;
    default:
      break;
  }
  throw SyntaxError(pos, kindName(target) + " has no member " + name);
}

// Inside a class's routine, bare names reach Self's members.
Value Interpreter::selfMember(const std::string &name, std::vector<Arg> *args, Pos pos,
                              bool &found) {
  // Found is what tells a missing member from one whose result is an empty Value, so callers must
  // test it and not the result.
  found = false;
  const Value &self = frame().self;
  if (!frame().owner || self.kind != Kind::Object) return Value();
  const ClassEntry *cls = catalog_.findClass(self.obj->className);
  const ClassEntry *owner = nullptr;
  // Only methods and properties count as a match. A constant of the class does not, so such a bare
  // name goes on to the routines and globals.
  bool has = scriptMethod(cls, name, owner) != nullptr;
  for (const ClassEntry *c = cls; c && !has; c = c->super) {
    for (const Member &m : c->methods) has = has || equalsNoCase(m.sig.name, name);
    for (const PropertyEntry &p : c->properties) has = has || equalsNoCase(p.name, name);
  }
  if (!has) return Value();
  found = true;
  // self is a reference into the frame. The copy holds the object on its own account while the
  // member runs. No site is passed on, so this lookup is not cached.
  Value target = self;
  return objectMember(target, name, args, pos);
}

Value Interpreter::globalMember(const std::string &name, std::vector<Arg> *args, Pos pos,
                                bool &found, const Expr *site) {
  // Assumed true so that each return below reports success. Only falling through to the end takes
  // it back.
  found = true;
  std::vector<Arg> none;
  std::vector<const Member *> candidates;
  // Functions of the same name from all modules and the global list become one set of overloads,
  // from which callMembers chooses.
  for (const auto &m : catalog_.modules())
    for (const Member &f : m->methods)
      if (equalsNoCase(f.sig.name, name)) candidates.push_back(&f);
  for (const Member &f : catalog_.globalMethods())
    if (equalsNoCase(f.sig.name, name)) candidates.push_back(&f);
  if (!candidates.empty()) {
    if (site) {
      site->members = std::make_unique<MemberCache>();
      site->members->candidates = candidates;
    }
    return callMembers(candidates, nullptr, orNone(args, none), pos, {}, name);
  }
  // Modules are searched in catalog order, and the first one with a property or constant of this
  // name wins.
  for (const auto &m : catalog_.modules()) {
    for (const PropertyEntry &p : m->properties)
      if (equalsNoCase(p.name, name)) {
        Value v = readProperty(p, nullptr, pos);
        return args ? index(v, *args, pos) : Value(std::move(v));
      }
    for (const ConstantEntry &k : m->constants)
      if (equalsNoCase(k.name, name)) return constantValue(k, pos);
  }
  found = false;
  return Value();
}

Value Interpreter::index(const Value &target, std::vector<Arg> &args, Pos pos) {
  if (target.kind == Kind::Delegate) {
    // A bound delegate runs with its object as Self and with the class that defines the method as
    // owner, so bare names in it reach the object's members again.
    if (target.fn->self) {
      Value self;
      self.kind = Kind::Object;
      self.obj = target.fn->self;
      return callRoutine(*target.fn->routine, self, target.fn->owner, args, pos);
    }
    return callRoutine(*target.fn->routine, Value(), nullptr, args, pos);
  }
  if (target.kind != Kind::Array) {
    if (args.empty()) return target;  // f() where f is a value: the value itself
    throw SyntaxError(pos, kindName(target) + " is not an array");
  }
  if (args.size() != 1) throw SyntaxError(pos, "arrays have one dimension in scripts");
  if (args[0].value.kind != Kind::Integer)
    throw SyntaxError(pos, "an array index is an Integer, not " + kindName(args[0].value));
  int64_t i = args[0].value.i;
  auto &items = target.arr->items;
  // Sizes are compared as signed numbers. For an empty array the message reads 0 to -1, whereas an
  // unsigned size less 1 would wrap to a huge number. raiseHost must not return, since the element
  // is read next.
  if (i < 0 || i >= static_cast<int64_t>(items.size()))
    raiseHost("OutOfBoundsException", "index " + std::to_string(i) + " is outside 0 to " +
                                          std::to_string(static_cast<int64_t>(items.size()) - 1));
  return items[static_cast<size_t>(i)];
}

// The target arrives as a copy, so the store reaches the script's array only because copies of a
// Value share one arr.
void Interpreter::assignIndex(Value target, std::vector<Arg> &args, Value v, Pos pos) {
  if (target.kind != Kind::Array) throw SyntaxError(pos, kindName(target) + " is not an array");
  if (args.size() != 1) throw SyntaxError(pos, "arrays have one dimension in scripts");
  if (args[0].value.kind != Kind::Integer)
    throw SyntaxError(pos, "an array index is an Integer, not " + kindName(args[0].value));
  int64_t i = args[0].value.i;
  auto &items = target.arr->items;
  if (i < 0 || i >= static_cast<int64_t>(items.size()))
    raiseHost("OutOfBoundsException", "index " + std::to_string(i) + " is outside 0 to " +
                                          std::to_string(static_cast<int64_t>(items.size()) - 1));
  // The value is converted to the element type before it is stored, so a conversion that throws
  // leaves the old element in place.
  items[static_cast<size_t>(i)] = convert(v, target.arr->element, pos, "an array element");
}

void Interpreter::assign(const Expr &target, Value v) {
  Pos pos = target.pos;
  switch (target.kind) {
    case ExprKind::Name: {
      if (Variable *var = variable(target)) {
        // An object of the variable's class (or a subclass) is what convert would give, known
        // as the variable's type from now on, without making another value.
        const Type &t = var->type;
        // An array type is excluded, and so is an object type without a class name. Those cases,
        // like Nil, go through convert below.
        if (v.kind == Kind::Object && t.base == Base::Object && !t.array && !t.className.empty() &&
            isA(v, t)) {
          v.declared = classOf(t);
          var->value = std::move(v);
          return;
        }
        var->value = convert(v, var->type, pos, target.text);
        return;
      }
      const Value &self = frame().self;
      if (frame().owner && self.kind == Kind::Object) {
        // The search order for writing mirrors evalName: a variable first, then a property of Self
        // from its run-time class upwards, then the properties of the modules.
        for (const ClassEntry *c = catalog_.findClass(self.obj->className); c; c = c->super)
          for (const PropertyEntry &p : c->properties)
            if (equalsNoCase(p.name, target.text)) return writeProperty(p, &self, v, pos);
      }
      for (const auto &m : catalog_.modules())
        for (const PropertyEntry &p : m->properties)
          if (equalsNoCase(p.name, target.text)) return writeProperty(p, nullptr, v, pos);
      throw SyntaxError(pos, "unknown variable " + target.text);
    }
    case ExprKind::Member: {
      const ClassEntry *cls;
      const ModuleEntry *mod;
      if (staticTarget(*target.left, cls, mod)) {
        if (cls) {
          for (const ClassEntry *c = cls; c; c = c->super)
            for (const PropertyEntry &p : c->sharedProperties)
              if (equalsNoCase(p.name, target.text)) return writeProperty(p, nullptr, v, pos);
          throw SyntaxError(pos,
                            "the class " + cls->name + " has no shared property " + target.text);
        }
        for (const PropertyEntry &p : mod->properties)
          if (equalsNoCase(p.name, target.text)) return writeProperty(p, nullptr, v, pos);
        throw SyntaxError(pos, "the module " + mod->name + " has no property " + target.text);
      }
      Value obj = eval(*target.left);
      if (obj.isNil()) raiseHost("NilObjectException", "This object is Nil (" + target.text + ")");
      if (obj.kind == Kind::Object) {
        const ClassEntry *c0 = staticClass(obj);
        std::vector<const Member *> setters;
        // A matching property anywhere on the chain is written at once. Setters are only collected
        // on the way and called when no property was found.
        for (const ClassEntry *c = c0; c; c = c->super) {
          for (const PropertyEntry &p : c->properties)
            if (equalsNoCase(p.name, target.text)) return writeProperty(p, &obj, v, pos);
          // A setter is a method whose last parameter is marked assigns. For obj.Size = 5 it is
          // called with the single argument 5, which has no expression of its own.
          for (const Member &m : c->methods)
            if (equalsNoCase(m.sig.name, target.text) && !m.sig.params.empty() &&
                m.sig.params.back().assigns)
              setters.push_back(&m);
        }
        if (!setters.empty()) {
          std::vector<Arg> args{{v, nullptr}};
          callMembers(setters, &obj, args, pos, obj.obj->className, target.text);
          return;
        }
      }
      throw SyntaxError(pos, kindName(obj) + " has no property " + target.text + " to assign");
    }
    case ExprKind::Call: {
      const Expr &left = *target.left;
      // The index is evaluated before the receiver. The list is a vector of its own because a
      // setter call appends the assigned value to it.
      std::vector<Arg> args = evalArgs(target.args);
      if (left.kind == ExprKind::Member) {
        const ClassEntry *cls;
        const ModuleEntry *mod;
        if (!staticTarget(*left.left, cls, mod)) {
          Value obj = eval(*left.left);
          Value ignored;
          // Passing the address of v makes this a store, so the output value has no use. If the
          // name is not handled there, the ordinary setters are tried.
          if (isMemoryBlock(obj) && memoryBlockMember(obj, left.text, args, &v, pos, ignored))
            return;
          if (obj.kind == Kind::Object) {
            std::vector<const Member *> setters;
            for (const ClassEntry *c = staticClass(obj); c; c = c->super)
              for (const Member &m : c->methods)
                if (equalsNoCase(m.sig.name, left.text) && !m.sig.params.empty() &&
                    m.sig.params.back().assigns)
                  setters.push_back(&m);
            if (!setters.empty()) {
              // The value goes last, where the assigns parameter is: obj.Item(2) = 5 calls the
              // setter with 2 and 5.
              args.push_back({v, nullptr});
              callMembers(setters, &obj, args, pos, obj.obj->className, left.text);
              return;
            }
          }
          // Without a setter the member is read as if it had no arguments and must give an array:
          // obj.Items(2) = 5 reads Items and stores 5 in element 2.
          return assignIndex(objectMember(obj, left.text, nullptr, left.pos), args, v, pos);
        }
      }
      // Reached for a plain name, as in a(0) = 1, and for a shared or module member that holds an
      // array.
      return assignIndex(eval(left), args, v, pos);
    }
    default:
      throw SyntaxError(pos, "cannot assign to this expression");
  }
}

}  // namespace qh::script

// interp_stmt.cpp: statements.
#include <cstdio>
#include <new>
#include <stdexcept>

#include "script/encodings.h"
#include "script/interp.h"

namespace qh::script {
namespace {

// Runs the statements of a script by walking their parsed form. exec wraps execStatement, which
// picks the work by kind. Each run reports a Flow: anything but Normal stops the enclosing blocks
// one by one until a loop takes it or it leaves the outermost block. A Flow carries no data, so
// the word after Exit or Continue travels in loopWord_ and a returned value in frame().result.
// Exceptions the script can catch travel as ScriptException and meet execTry on the way out, while
// misuse of a statement throws SyntaxError.
bool isBoolean(const Value &v) {
  return v.kind == Kind::Boolean;
}

}  // namespace

Flow Interpreter::execBlock(const Block &block) {
  ScopeGuard scope(*this);
  for (const StmtPtr &s : block) {
    Flow f = exec(*s);
    // The rest of the block is skipped, and the guard closes the scope on this way out as on the
    // others.
    if (f != Flow::Normal) return f;
  }
  return Flow::Normal;
}

// Whether the loop of this word takes the flow f: an Exit or Continue with no word or with
// its own word. `out` is the flow to pass on when it does not.
bool Interpreter::loopEnds(Flow f, const char *word, Flow &out) {
  out = f;
  if (f != Flow::Exit && f != Flow::Continue) return false;
  // With Exit While inside a For inside a While, the For sees "while", not "for", and passes the
  // flow on. loopWord_ must stay set then, so that the outer While can still recognise its word.
  if (!loopWord_.empty() && loopWord_ != word) return false;
  loopWord_.clear();
  return true;
}

// Memory the C++ library cannot give (a string doubled past what the machine holds, a huge
// ResizeTo or MemoryBlock) is the host's OutOfMemoryException, which the script may catch.
Flow Interpreter::exec(const Stmt &s) {
  // Nested statements come through here too, so the failure turns into a script exception at the
  // innermost statement, before it reaches the execTry of a surrounding Try.
  try {
    return execStatement(s);
  } catch (const std::bad_alloc &) {
    raiseHost("OutOfMemoryException", "Out of memory");
  } catch (const std::length_error &) {
    raiseHost("OutOfMemoryException", "Out of memory");
  }
}

Flow Interpreter::execStatement(const Stmt &s) {
  switch (s.kind) {
    case StmtKind::Var:
      return execVar(s);
    case StmtKind::Assign: {
      Value v = eval(*s.value);
      // A word here is the operator of a compound assignment. The right side has been evaluated
      // before the target's present value is read.
      if (!s.word.empty()) v = binary(s.word, eval(*s.target), v, s.pos);
      assign(*s.target, std::move(v));
      return Flow::Normal;
    }
    case StmtKind::Expr:
      eval(*s.value);
      return Flow::Normal;
    case StmtKind::If: {
      for (size_t i = 0; i < s.conditions.size(); ++i) {
        // Unboxing lets a Variant that holds a Boolean serve as a condition.
        Value c = unboxed(eval(*s.conditions[i]));
        if (!isBoolean(c))
          throw SyntaxError(s.conditions[i]->pos, "If needs a Boolean, not " + kindName(c));
        if (c.truthy()) return execBlock(s.blocks[i]);
      }
      // Blocks pair with conditions by index, and one block more than conditions is the Else. Two
      // conditions and three blocks make blocks[2] the Else.
      if (s.blocks.size() > s.conditions.size()) return execBlock(s.blocks.back());
      return Flow::Normal;
    }
    case StmtKind::For:
      return execFor(s);
    case StmtKind::ForEach:
      return execForEach(s);
    case StmtKind::While:
    case StmtKind::Do:
      return execLoop(s);
    case StmtKind::Select:
      return execSelect(s);
    case StmtKind::Try:
      return execTry(s);
    case StmtKind::Raise: {
      Value v = eval(*s.value);
      // Raising Nil is itself an exception the script can catch, while a value of another wrong
      // kind is a SyntaxError.
      if (v.isNil()) raiseHost("NilObjectException", "Raise with a Nil exception");
      if (v.kind != Kind::Object)
        throw SyntaxError(s.value->pos, "Raise needs an exception object, not " + kindName(v));
      throw ScriptException{std::move(v)};
    }
    case StmtKind::Return: {
      // The routine is null at the top level, and an empty result type marks a routine without a
      // value. Both refuse a value after Return, and a routine with a result type insists on one.
      const Routine *r = frame().routine;
      if (r && !r->result.empty()) {
        if (!s.value) throw SyntaxError(s.pos, r->name + " must return a value");
        frame().result = eval(*s.value);
      } else if (s.value) {
        throw SyntaxError(s.value->pos, r ? r->name + " returns no value"
                                          : "Return at the top level takes no value");
      }
      return Flow::Return;
    }
    case StmtKind::Exit:
    case StmtKind::Continue:
      // Leaving a routine this way acts as a Return but does not set frame().result, which keeps
      // what it held.
      if (s.word == "sub" || s.word == "function") {
        if (s.kind == StmtKind::Continue) throw SyntaxError(s.pos, "Continue needs a loop");
        return Flow::Return;
      }
      // The word may be empty, which loopEnds takes as the innermost loop. It is set on each Exit
      // or Continue, so no earlier word can linger.
      loopWord_ = s.word;
      return s.kind == StmtKind::Exit ? Flow::Exit : Flow::Continue;
    case StmtKind::Print: {
      std::string line;
      if (!s.args.empty()) {
        Value v = unboxed(eval(*s.args[0]));
        Value text;
        // An object gets the chance to turn itself into a String first. If it has no such
        // conversion, v stays as it was and the kind test below refuses it.
        if ((v.kind == Kind::Object || (v.isNil() && v.declared)) &&
            operatorConvert(v, Type::of(Base::String), s.pos, text))
          v = text;
        if (v.kind == Kind::String)
          line = textOf(v, s.args[0]->pos);
        else if (v.kind == Kind::Object || v.kind == Kind::Nil || v.kind == Kind::Array ||
                 v.kind == Kind::Delegate || v.kind == Kind::Encoding)
          throw SyntaxError(s.args[0]->pos, "Print cannot show a value of type " + kindName(v));
        else
          line = formatValue(v);
      }
      line += '\n';
      // Writing by length keeps zero bytes inside the text, which a C string call would stop at.
      // Print without an argument writes just the line end.
      std::fwrite(line.data(), 1, line.size(), stdout);
      return Flow::Normal;
    }
    case StmtKind::Assert: {
      Value c = unboxed(eval(*s.args[0]));
      if (!isBoolean(c))
        throw SyntaxError(s.args[0]->pos, "Assert needs a Boolean, not " + kindName(c));
      // The message is evaluated only after a failure, so its side effects do not happen when the
      // assertion holds.
      if (c.truthy()) return Flow::Normal;
      std::string message;
      if (s.args.size() > 1) {
        Value m = eval(*s.args[1]);
        message = m.kind == Kind::String ? textOf(m, s.args[1]->pos) : formatValue(m);
      }
      throw AssertFailure(s.pos, message);
    }
  }
  return Flow::Normal;
}

Flow Interpreter::execVar(const Stmt &s) {
  // The whole initialisation runs once per name: two names sharing one initial value evaluate it
  // twice, and two names with New get an object each.
  for (const VarName &n : s.names) {
    Value init;
    Type t;
    if (s.value) {
      init = eval(*s.value);
      if (s.type.empty()) {
        // No type written: the variable takes the value's type.
        switch (init.kind) {
          case Kind::Integer:
            t = Type::of(Base::Integer);
            break;
          case Kind::Double:
            t = Type::of(Base::Double);
            break;
          case Kind::Boolean:
            t = Type::of(Base::Boolean);
            break;
          case Kind::String:
            t = Type::of(Base::String);
            break;
          case Kind::Color:
            t = Type::of(Base::Color);
            break;
          case Kind::Object:
            t = Type::object(init.obj->className);
            break;
          case Kind::Array:
            // The value's element type is copied and then marked as an array, so an array of
            // Integer gives a variable of type Integer array.
            t = init.arr->element;
            t.array = true;
            break;
          case Kind::Encoding:
            t = Type::of(Base::TextEncoding);
            break;
          // Nil and the other kinds not listed tell too little about a lasting type, so the
          // variable becomes a Variant.
          default:
            t = Type::of(Base::Variant);
        }
      } else {
        t = typeOf(s.type, s.pos);
        if (n.array) t.array = true;
      }
      init = convert(init, t, s.value->pos, n.name);
    } else {
      t = typeOf(s.type, s.pos);
      if (n.array) {
        if (t.array) throw SyntaxError(n.pos, "an array of arrays is not supported");
        t.array = true;
        if (n.bounds.size() > 1)
          throw SyntaxError(n.bounds[1]->pos, "arrays have one dimension in scripts");
        init = Value::array(t.element());
        if (!n.bounds.empty()) {
          Value b = eval(*n.bounds[0]);
          if (b.kind != Kind::Integer)
            throw SyntaxError(n.bounds[0]->pos, "an array bound is an Integer");
          // The bound is the last index, not the count: 3 gives four items, 0 gives one and -1
          // gives an empty array. Anything lower raises.
          if (b.i < -1) raiseHost("OutOfBoundsException", "negative array bound");
          // defaultValue is called anew for each item instead of one result being repeated.
          for (int64_t i = 0; i <= b.i; ++i) init.arr->items.push_back(defaultValue(t.element()));
        }
      } else if (s.isNew) {
        std::vector<Arg> args = evalArgs(s.args);
        if (t.base != Base::Object) throw SyntaxError(s.pos, "New makes objects, not " + t.name());
        init = newObject(t.className, args, s.pos);
      } else {
        init = defaultValue(t);
      }
    }
    // The name is declared after its value is ready, so the initial value is worked out before
    // this variable exists.
    declare(nameId(n, n.name), n.name, t, std::move(init), n.pos);
  }
  return Flow::Normal;
}

Flow Interpreter::execFor(const Stmt &s) {
  // A counter declared by the loop lives in this scope, outside the scope execBlock opens for each
  // pass. It therefore lasts from pass to pass and ends with the loop.
  ScopeGuard scope(*this);
  const std::string &name = s.target->text;
  Value start = eval(*s.value);
  uint32_t id = nameId(*s.target);
  // The 0 is a placeholder. The start value was evaluated before this declaration and is stored
  // once the checks have passed.
  if (s.declares) declare(id, name, typeOf(s.type, s.pos), Value::integer(0), s.target->pos);
  VarPtr *found = findVariable(id);
  // The loop holds on to this one variable, so a variable of the same name declared in the body
  // does not replace the counter.
  VarPtr var = found ? *found : nullptr;
  if (!var) throw SyntaxError(s.target->pos, "unknown variable " + name);
  if (!var->type.isNumber() || var->type.array)
    throw SyntaxError(s.target->pos, "a For loop counts with a number, not " + var->type.name());
  // End and step are evaluated once, before the first pass, so later changes to what they were
  // computed from do not move the limit.
  Value end = eval(*s.upper);
  Value step = s.step ? eval(*s.step) : Value::integer(1);
  if (!end.isNumber() || !step.isNumber() || !start.isNumber())
    throw SyntaxError(s.pos, "For needs numbers for its start, end and step");
  // DownTo with Step 3 counts by -3. The direction is then read from the sign of the step, with 0
  // counted as up.
  if (s.downTo) step = unary("-", step, s.pos);
  var->value = convert(start, var->type, s.pos, name);
  bool up = step.asDouble() >= 0;
  for (;;) {
    // The test comes before the body, so For 5 To 1 with step 1 runs no pass. Both limits are
    // inclusive.
    bool more = up ? compareValues(var->value, end, s.pos) <= 0
                   : compareValues(var->value, end, s.pos) >= 0;
    if (!more) break;
    Flow f = execBlock(s.body), out;
    if (f == Flow::Return) return f;
    if (f != Flow::Normal) {
      if (!loopEnds(f, "for", out)) return out;
      if (f == Flow::Exit) break;
    }
    // Continue reaches this line too, so the counter still advances. For 1 To 3 runs with 1, 2 and
    // 3 and leaves the counter at 4.
    var->value = convert(binary("+", var->value, step, s.pos), var->type, s.pos, name);
  }
  return Flow::Normal;
}

Flow Interpreter::execForEach(const Stmt &s) {
  ScopeGuard scope(*this);
  const std::string &name = s.target->text;
  Value list = eval(*s.value);
  if (list.kind != Kind::Array)
    throw SyntaxError(s.value->pos, "For Each needs an array, not " + kindName(list));
  uint32_t id = nameId(*s.target);
  if (s.declares) declare(id, name, typeOf(s.type, s.pos), Value(), s.target->pos);
  VarPtr *found = findVariable(id);
  VarPtr var = found ? *found : nullptr;
  if (!var) throw SyntaxError(s.target->pos, "unknown variable " + name);
  // The size is read again before each pass, so the loop follows this array if the body makes it
  // longer or shorter, and the index stays in range.
  for (size_t i = 0; i < list.arr->items.size(); ++i) {
    var->value = convert(list.arr->items[i], var->type, s.target->pos, name);
    Flow f = execBlock(s.body), out;
    if (f == Flow::Return) return f;
    if (f != Flow::Normal) {
      // For Each answers to the same word as For, so Exit For leaves whichever of the two is
      // nearer.
      if (!loopEnds(f, "for", out)) return out;
      if (f == Flow::Exit) break;
    }
  }
  return Flow::Normal;
}

Flow Interpreter::execLoop(const Stmt &s) {
  const char *word = s.kind == StmtKind::While ? "while" : "do";
  auto test = [&]() {
    // A loop without a condition goes on until an Exit, a Return or an exception ends it.
    if (!s.value) return true;
    Value c = unboxed(eval(*s.value));
    if (!isBoolean(c)) throw SyntaxError(s.value->pos, "a loop condition is a Boolean");
    // The result means "go on", so Until turns the condition round: the loop continues while it is
    // false.
    return s.until ? !c.truthy() : c.truthy();
  };
  for (;;) {
    if (!s.testAtEnd && !test()) break;
    Flow f = execBlock(s.body), out;
    if (f == Flow::Return) return f;
    if (f != Flow::Normal) {
      if (!loopEnds(f, word, out)) return out;
      if (f == Flow::Exit) break;
    }
    // Continue falls through to here, so a test at the end is still made after a pass cut short.
    if (s.testAtEnd && !test()) break;
  }
  return Flow::Normal;
}

Flow Interpreter::execSelect(const Stmt &s) {
  Value v = eval(*s.value);
  for (const CaseClause &c : s.cases) {
    // A clause without tests is the Else. It matches at once, so clauses written after it are not
    // reached.
    bool match = c.tests.empty();
    for (const CaseClause::Test &t : c.tests) {
      // Once one test has matched, the remaining ones are not evaluated.
      if (match) break;
      Value a = eval(*t.value);
      if (!t.isOp.empty()) {
        // The selected value is the left operand: Is > 5 with a value of 7 asks 7 > 5.
        match = binary(t.isOp, v, a, t.value->pos).truthy();
      } else if (t.upper) {
        Value b = eval(*t.upper);
        // Both ends belong to the range, so 1 To 5 takes 1 and 5.
        match = compareValues(v, a, t.value->pos) >= 0 && compareValues(v, b, t.upper->pos) <= 0;
      } else {
        // Strings match without regard to case here, as equalValues compares them that way.
        match = equalValues(v, a, t.value->pos);
      }
    }
    if (match) return execBlock(c.body);
  }
  return Flow::Normal;
}

// Try runs its body; a host exception goes to the first Catch whose class it is of (a Catch
// without class takes any); Finally runs on every way out, also when nothing caught it.
Flow Interpreter::execTry(const Stmt &s) {
  Flow flow = Flow::Normal;
  // Holds an exception nobody has handled yet, so that Finally can run before it travels on.
  std::exception_ptr pending;
  try {
    flow = execBlock(s.body);
  } catch (ScriptException &ex) {
    const CatchClause *handler = nullptr;
    for (const CatchClause &c : s.catches) {
      if (!c.className.empty()) checkClassExists(c.className, c.pos);
      if (c.className.empty() || Catalog::isA(ex.exception.objectPtr(), c.className)) {
        handler = &c;
        break;
      }
    }
    if (!handler) {
      pending = std::current_exception();
    } else {
      // An exception out of the Catch body is not offered to the other clauses of this Try. It is
      // held back so Finally runs first.
      try {
        ScopeGuard scope(*this);
        if (!handler->var.empty()) {
          Type t = handler->className.empty() ? Type::object("RuntimeException")
                                              : Type::object(handler->className);
          declare(nameId(*handler, handler->var), handler->var, t, ex.exception, handler->pos);
        }
        flow = execBlock(handler->body);
      } catch (...) {
        pending = std::current_exception();
      }
    }
  } catch (...) {
    // Other exceptions, such as SyntaxError and AssertFailure, skip the Catch clauses but still
    // wait for Finally.
    pending = std::current_exception();
  }
  if (s.hasFinally) {
    // A loop inside Finally may set and clear loopWord_ for an Exit of its own. Without the copy,
    // an Exit While on its way out of the Try body would lose its word and end the wrong loop.
    std::string word = loopWord_;
    Flow f = execBlock(s.finally);
    // Returning here also drops a pending exception.
    if (f != Flow::Normal) return f;  // a Return or Exit in Finally wins
    loopWord_ = word;
  }
  if (pending) std::rethrow_exception(pending);
  return flow;
}

}  // namespace qh::script

// parser_expr.cpp: expressions, from the loosest operator to the tightest, as the host language
// orders them: Or/Xor, And, Not, comparisons (= <> < > <= >= Is IsA), + -, * / \ Mod, unary minus,
// ^, then primaries with their .member and (arguments) suffixes.
#include <set>

#include "script/parser_internal.h"

namespace qh::script {

// A long chain (a sum of many terms, r.Union(s).Union(t)...) is a tree as deep as the chain is
// long; its nodes are freed from a list, not by one nested destructor per link.
Expr::~Expr() {
  std::vector<ExprPtr> pending;
  auto detach = [&pending](Expr &e) {
    if (e.left) pending.push_back(std::move(e.left));
    if (e.right) pending.push_back(std::move(e.right));
    // Null arguments are left out because the loop below dereferences each entry of `pending`.
    for (ExprPtr &a : e.args)
      if (a) pending.push_back(std::move(a));
    e.args.clear();
  };
  detach(*this);
  while (!pending.empty()) {
    ExprPtr e = std::move(pending.back());
    pending.pop_back();
    // Once its children are moved out, `e` is destroyed at the end of this pass with nothing left
    // to free, so its destructor does not recurse. The stack stays equally shallow for ten links
    // or ten thousand.
    detach(*e);
  }
}

ExprPtr makeExpr(ExprKind kind, Pos pos) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  e->pos = pos;
  return e;
}

namespace {

ExprPtr binary(std::string op, ExprPtr l, ExprPtr r, Pos pos) {
  ExprPtr e = makeExpr(ExprKind::Binary, pos);
  e->text = std::move(op);
  e->left = std::move(l);
  e->right = std::move(r);
  return e;
}

}  // namespace

// Expects `w` in lower case. Words that have a meaning only in certain places, such as "extends",
// "assigns" and "private", are not in the set, so expectName() accepts them.
bool isReservedWord(const std::string &w) {
  static const std::set<std::string> words = {
      "and",    "or",    "xor",      "not",       "mod",        "is",       "isa",
      "then",   "else",  "elseif",   "end",       "new",        "nil",      "true",
      "false",  "to",    "downto",   "step",      "next",       "wend",     "loop",
      "case",   "in",    "as",       "var",       "dim",        "if",       "for",
      "while",  "do",    "select",   "try",       "catch",      "finally",  "raise",
      "return", "exit",  "continue", "print",     "assert",     "function", "sub",
      "class",  "event", "inherits", "addressof", "until",      "each",     "self",
      "me",     "byref", "byval",    "optional",  "paramarray", "shared",   "weakaddressof"};
  return words.count(w) > 0;
}

// Parentheses and arguments come back through here, so the guard counts them. notExpr() and
// negation() call themselves without passing this point and take a guard of their own.
ExprPtr Parser::expression() {
  Nesting level = nestExpression();
  return orExpr();
}

ExprPtr Parser::orExpr() {
  ExprPtr l = andExpr();
  // Or and Xor share one level and group from the left: "a Or b Xor c" is (a Or b) Xor c.
  while (isWord("or") || isWord("xor")) {
    const Token &t = next();
    l = binary(t.lower, std::move(l), andExpr(), t.pos);
  }
  return l;
}

ExprPtr Parser::andExpr() {
  ExprPtr l = notExpr();
  while (isWord("and")) {
    const Token &t = next();
    l = binary("and", std::move(l), notExpr(), t.pos);
  }
  return l;
}

ExprPtr Parser::notExpr() {
  if (isWord("not")) {
    Nesting level = nestExpression();
    const Token &t = next();
    ExprPtr e = makeExpr(ExprKind::Unary, t.pos);
    e->text = "not";
    // Calling itself allows "Not Not a", and ending in comparison() makes "Not a = b" mean Not (a
    // = b).
    e->left = notExpr();
    return e;
  }
  return comparison();
}

ExprPtr Parser::comparison() {
  ExprPtr l = additive();
  for (;;) {
    const Token &t = peek();
    // "=" always means equality here, because statements consume their own assignment sign before
    // they call expression(). Comparisons also chain from the left: "a < b < c" is (a < b) < c.
    if (t.kind == Tok::Op && (t.lower == "=" || t.lower == "<>" || t.lower == "<" ||
                              t.lower == ">" || t.lower == "<=" || t.lower == ">=")) {
      next();
      l = binary(t.lower, std::move(l), additive(), t.pos);
    } else if (isWord("is")) {
      next();
      l = binary("is", std::move(l), additive(), t.pos);
    } else if (isWord("isa")) {
      next();
      // The right side of IsA is a type name and not an expression, so it gets its own node kind,
      // with the type stored beside the left operand.
      ExprPtr e = makeExpr(ExprKind::IsA, t.pos);
      e->left = std::move(l);
      e->type = typeName();
      l = std::move(e);
    } else {
      return l;
    }
  }
}

ExprPtr Parser::additive() {
  ExprPtr l = multiplicative();
  // Wrapping `l` anew in each pass groups from the left: 10 - 4 - 3 is (10 - 4) - 3, which is 3
  // and not 9.
  while (isOp("+") || isOp("-")) {
    const Token &t = next();
    l = binary(t.lower, std::move(l), multiplicative(), t.pos);
  }
  return l;
}

ExprPtr Parser::multiplicative() {
  ExprPtr l = negation();
  while (isOp("*") || isOp("/") || isOp("\\") || isWord("mod")) {
    const Token &t = next();
    l = binary(t.lower, std::move(l), negation(), t.pos);
  }
  return l;
}

ExprPtr Parser::negation() {
  if (isOp("-") || isOp("+")) {
    Nesting level = nestExpression();
    const Token &t = next();
    ExprPtr operand = negation();
    // A plus sign is consumed but adds no node, so "+a" and "a" give the same tree.
    if (t.lower == "+") return operand;
    ExprPtr e = makeExpr(ExprKind::Unary, t.pos);
    e->text = '-';
    e->left = std::move(operand);
    return e;
  }
  return power();
}

// ^ binds tighter than unary minus (-2 ^ 2 is -4) and groups from the left, as in the host
// language; its right operand may carry its own sign (2 ^ -1).
ExprPtr Parser::power() {
  ExprPtr l = postfix();
  // Left grouping makes 2 ^ 3 ^ 2 equal to (2 ^ 3) ^ 2, which is 64 and not 512.
  while (isOp("^")) {
    const Token &t = next();
    ExprPtr r;
    if (isOp("-")) {
      const Token &m = next();
      r = makeExpr(ExprKind::Unary, m.pos);
      r->text = '-';
      // The sign covers only the next postfix expression, so "2 ^ -1 ^ 3" is (2 ^ -1) ^ 3. A
      // second sign, as in "2 ^ --1", is an error in primary().
      r->left = postfix();
    } else {
      r = postfix();
    }
    l = binary("^", std::move(l), std::move(r), t.pos);
  }
  return l;
}

// The caller has already consumed the opening sign; this consumes the closing one. After a comma
// another expression must follow, so a trailing comma fails.
std::vector<ExprPtr> Parser::argumentList(const char *close) {
  std::vector<ExprPtr> args;
  if (acceptOp(close)) return args;
  for (;;) {
    args.push_back(expression());
    if (acceptOp(close)) return args;
    if (!acceptOp(",")) fail(std::string("expected ',' or '") + close + "'");
  }
}

ExprPtr Parser::postfix() {
  ExprPtr e = primary();
  // Each suffix wraps what was read so far, so the last one becomes the root: "a.b(1).c" is member
  // c of a call of member b of a.
  for (;;) {
    // A member or call is reported where its expression starts: "c" of c.Add(1).
    if (isOp(".")) {
      // The position has to be copied before `e` is moved into the new node.
      Pos pos = e->pos;
      next();
      const Token &t = peek();
      // Any word is accepted after the dot, reserved ones included, so "x.End" is a valid member
      // access.
      if (t.kind != Tok::Name) fail("expected a member name after '.'");
      next();
      ExprPtr m = makeExpr(ExprKind::Member, pos);
      m->text = t.text;
      m->left = std::move(e);
      e = std::move(m);
    } else if (isOp("(")) {
      Pos pos = e->pos;
      next();
      ExprPtr c = makeExpr(ExprKind::Call, pos);
      c->left = std::move(e);
      c->args = argumentList(")");
      c->hasParens = true;
      e = std::move(c);
    } else {
      return e;
    }
  }
}

TypeName Parser::typeName() {
  TypeName t;
  const Token &tok = peek();
  if (tok.kind != Tok::Name) fail("expected a type name");
  next();
  t.name = tok.text;
  // Dotted names (Xojo.Core.Dictionary) read as one.
  while (isOp(".") && peek(1).kind == Tok::Name) {
    // The name after the dot was checked before either token is consumed, so a dot without a name
    // stays unread for the caller.
    next();
    t.name += "." + next().text;
  }
  if (isOp("(") && isOp(")", 1)) {
    next();
    next();
    t.array = true;
  }
  return t;
}

ExprPtr Parser::primary() {
  const Token &t = peek();
  switch (t.kind) {
    case Tok::Integer: {
      next();
      ExprPtr e = makeExpr(ExprKind::Integer, t.pos);
      e->integer = t.integer;
      return e;
    }
    case Tok::Double: {
      next();
      ExprPtr e = makeExpr(ExprKind::Double, t.pos);
      e->number = t.number;
      return e;
    }
    case Tok::String: {
      next();
      ExprPtr e = makeExpr(ExprKind::String, t.pos);
      e->text = t.text;
      return e;
    }
    case Tok::Color: {
      next();
      ExprPtr e = makeExpr(ExprKind::Color, t.pos);
      e->color = t.color;
      return e;
    }
    case Tok::Op:
      if (t.lower == "(") {
        next();
        // Parentheses leave no node of their own; the grouping shows only in the shape of the
        // tree.
        ExprPtr e = expression();
        expectOp(")");
        return e;
      }
      // fail() is declared [[noreturn]], so control cannot run on into the next case.
      fail("unexpected '" + t.text + "'");
    case Tok::Newline:
    case Tok::End:
      fail("expected an expression");
    case Tok::Name:
      break;
  }
  Pos pos = t.pos;
  if (t.lower == "true" || t.lower == "false") {
    next();
    ExprPtr e = makeExpr(ExprKind::Boolean, pos);
    e->boolean = t.lower == "true";
    return e;
  }
  if (t.lower == "nil") {
    next();
    return makeExpr(ExprKind::Nil, pos);
  }
  if (t.lower == "self" || t.lower == "me") {
    next();
    return makeExpr(ExprKind::Self, pos);
  }
  if (t.lower == "new") {
    next();
    ExprPtr e = makeExpr(ExprKind::New, pos);
    e->type = typeName();
    if (e->type.array) fail("New makes objects, not arrays");
    if (acceptOp("(")) {
      e->args = argumentList(")");
      e->hasParens = true;
    }
    return e;
  }
  if (t.lower == "addressof" || t.lower == "weakaddressof") {
    next();
    ExprPtr e = makeExpr(ExprKind::AddressOf, pos);
    e->text = expectName("a method name after AddressOf");
    return e;
  }
  // This has to come after the branches above, since True, Nil, Self, New and AddressOf are
  // reserved as well and would be refused here.
  if (isReservedWord(t.lower)) fail("unexpected keyword '" + t.text + "'");
  next();
  ExprPtr e = makeExpr(ExprKind::Name, pos);
  e->text = t.text;
  return e;
}

}  // namespace qh::script

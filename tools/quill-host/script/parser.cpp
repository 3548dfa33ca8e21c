// parser.cpp: statements, routines and classes. A statement is one line (continued lines
// joined by the lexer); block statements run to their End line.
#include "script/parser.h"

#include <cctype>

#include "script/parser_internal.h"

namespace qh::script {
namespace {

// Reads a token list into the script tree by recursive descent. program() sorts the top level into
// routines, classes and loose statements, statement() picks a reader by the first word, and the
// block readers go through blockUntil(), which calls statement() again. They share one cursor that
// only moves forward, so choices are made by looking ahead, not by backing up. blockUntil() stops
// in front of the closing words, and its caller has to consume them. The first error leaves as a
// SyntaxError thrown by failAt(), and nothing is parsed after it.
StmtPtr makeStmt(StmtKind kind, Pos pos) {
  auto s = std::make_unique<Stmt>();
  s->kind = kind;
  s->pos = pos;
  return s;
}

}  // namespace

void Parser::fail(const std::string &message) const {
  failAt(peek().pos, message);
}

void Parser::failAt(Pos pos, const std::string &message) const {
  throw SyntaxError(pos, message);
}

// Consumes the word or throws at the token found in its place. `word` has to be given in lower
// case, since it is compared with the token's `lower`.
void Parser::expectWord(const char *word) {
  if (!acceptWord(word)) {
    const Token &t = peek();
    std::string found = t.kind == Tok::Newline ? "end of line"
                        : t.kind == Tok::End   ? "end of file"
                                               : "'" + t.text + "'";
    fail(std::string("expected '") + word + "', found " + found);
  }
}

void Parser::expectOp(const char *op) {
  if (!acceptOp(op)) {
    const Token &t = peek();
    std::string found = t.kind == Tok::Newline ? "end of line"
                        : t.kind == Tok::End   ? "end of file"
                                               : "'" + t.text + "'";
    fail(std::string("expected '") + op + "', found " + found);
  }
}

// The end of the script counts as a line end, so a last line without a newline is accepted. That
// token is not consumed, because callers still test for it.
void Parser::expectLineEnd() {
  if (peek().kind == Tok::End) return;
  if (peek().kind != Tok::Newline) fail("expected end of line, found '" + peek().text + "'");
  next();
}

// `what` completes the message "expected ...". Reserved words are refused by their lower-case
// form, while the name returned keeps the spelling of the script.
std::string Parser::expectName(const char *what) {
  const Token &t = peek();
  if (t.kind != Tok::Name || isReservedWord(t.lower)) fail(std::string("expected ") + what);
  // `t` refers into the token list, which next() does not change, so it is still valid after the
  // cursor has moved.
  next();
  return t.text;
}

// Whether the current line starts with one of the block enders; an ender of two words
// ("end if") is written with a space.
bool Parser::atBlockEnd(std::initializer_list<const char *> enders) const {
  for (const char *ender : enders) {
    std::string e = ender;
    // In "end if" the space is at index 3, which gives "end" and "if"; the second word is matched
    // one token ahead, and neither is consumed.
    size_t space = e.find(' ');
    if (space == std::string::npos) {
      if (isWord(e.c_str())) return true;
    } else {
      std::string a = e.substr(0, space), b = e.substr(space + 1);
      if (isWord(a.c_str()) && isWord(b.c_str(), 1)) return true;
    }
  }
  return false;
}

// The statements up to one of the enders; a block left open at the end of the script is
// reported at the statement that opened it, naming its closing words.
Block Parser::blockUntil(std::initializer_list<const char *> enders, Pos opener) {
  // Counts this block as open until the function returns, so blocks within blocks add up and the
  // 201st open at once is a syntax error.
  Nesting level = nestBlock();
  Block block;
  for (;;) {
    while (peek().kind == Tok::Newline) next();
    // The message quotes the last ender, so callers must list the full closing words last:
    // {"elseif", "else", "end if"} asks for 'end if'.
    if (peek().kind == Tok::End)
      failAt(opener, std::string("block not closed: expected '") + *(enders.end() - 1) + "'");
    // This test has to come before statement(), because enders such as "next" and "else" are
    // reserved words that would be refused there as unexpected.
    if (atBlockEnd(enders)) return block;
    statement(block);
  }
}

Program Parser::program() {
  Program prog;
  for (;;) {
    while (peek().kind == Tok::Newline) next();
    if (peek().kind == Tok::End) return prog;
    // Access modifiers mean nothing in a script.
    while (isWord("private") || isWord("public") || isWord("protected") || isWord("global")) next();
    if (isWord("function") || isWord("sub")) {
      prog.routines.push_back(routine(isWord("function") ? "function" : "sub"));
    } else if (isWord("class")) {
      prog.classes.push_back(classDef());
    } else {
      // Loose statements gather in `main` in script order, even when routines or classes stand
      // between them.
      statement(prog.main);
    }
  }
}

// No parenthesis at all and an empty pair both give an empty list. Otherwise a trailing comma is
// an error, because a parameter name must follow it.
std::vector<Param> Parser::paramList() {
  std::vector<Param> params;
  if (!acceptOp("(")) return params;
  if (acceptOp(")")) return params;
  for (;;) {
    Param p;
    p.pos = peek().pos;
    // Modifiers may come in any order and may repeat, since each at most sets a flag. Assigns and
    // Extends are not reserved words, but this loop takes them first, so neither can be a
    // parameter's name.
    for (;;) {
      if (acceptWord("byref")) {
        p.byRef = true;
      } else if (acceptWord("byval") || acceptWord("extends")) {
      } else if (acceptWord("assigns")) {
        p.assigns = true;
      } else if (acceptWord("optional")) {
        p.optional = true;
      } else if (acceptWord("paramarray")) {
        p.paramArray = true;
      } else {
        break;
      }
    }
    p.name = expectName("a parameter name");
    bool arrayName = false;
    if (isOp("(") && isOp(")", 1)) {
      next();
      next();
      arrayName = true;
    }
    expectWord("as");
    p.type = typeName();
    // The array mark may follow the name, as in "a() As Double", or the type. The assignment from
    // typeName() replaces the whole type, so a mark found after the name can only be added now.
    if (arrayName) p.type.array = true;
    if (acceptOp("=")) p.defaultValue = expression();
    params.push_back(std::move(p));
    if (acceptOp(")")) return params;
    expectOp(",");
  }
}

// Reads from the opening word, still unread here, to the end of the closing line. `endWord` also
// makes the ender, so a Sub can only be closed by "End Sub".
std::unique_ptr<Routine> Parser::routine(const char *endWord) {
  auto r = std::make_unique<Routine>();
  r->pos = peek().pos;
  next();  // Function / Sub / Event
  r->name = expectName("a name");
  r->params = paramList();
  if (acceptWord("as")) {
    if (std::string(endWord) == "sub") fail("a Sub has no result type");
    r->result = typeName();
  }
  expectLineEnd();
  std::string ender = std::string("end ") + endWord;
  // The list holds a bare pointer into `ender`, which must therefore stay alive and unchanged for
  // the whole call.
  r->body = blockUntil({ender.c_str()}, r->pos);
  // blockUntil() returned because both closing words matched, so the two tokens can be skipped
  // without another check.
  next();
  next();
  expectLineEnd();
  return r;
}

std::unique_ptr<ClassDef> Parser::classDef() {
  auto c = std::make_unique<ClassDef>();
  c->pos = next().pos;
  c->name = expectName("a class name");
  if (acceptWord("inherits")) c->superName = typeName().name;
  expectLineEnd();
  for (;;) {
    while (peek().kind == Tok::Newline) next();
    if (peek().kind == Tok::End) failAt(c->pos, "block not closed: expected 'end class'");
    if (atBlockEnd({"end class"})) break;
    bool shared = false;
    // Modifiers are accepted in any number and order, but only Shared is remembered, and only for
    // Subs and Functions.
    while (isWord("private") || isWord("public") || isWord("protected") || isWord("shared")) {
      shared = shared || isWord("shared");
      next();
    }
    if (isWord("event")) {
      c->events.push_back(routine("event"));
    } else if (isWord("function") || isWord("sub")) {
      auto r = routine(isWord("function") ? "function" : "sub");
      r->shared = shared;
      c->methods.push_back(std::move(r));
    } else {
      fail("a class holds Event handlers, Subs and Functions");
    }
  }
  next();
  next();
  expectLineEnd();
  return c;
}

// Appends to `out` instead of returning a statement because one Var line can yield several: "Var a
// As Integer, b As String" gives two.
void Parser::statement(Block &out) {
  const Token &t = peek();
  if (t.kind != Tok::Name) {
    out.push_back(simpleStatement());
    return;
  }
  const std::string &w = t.lower;
  if (w == "var" || w == "dim") return varStatement(out);
  if (w == "if") {
    out.push_back(ifStatement());
  } else if (w == "for") {
    out.push_back(forStatement());
  } else if (w == "while") {
    out.push_back(whileStatement());
  } else if (w == "do") {
    out.push_back(doStatement());
  } else if (w == "select") {
    out.push_back(selectStatement());
  } else if (w == "try") {
    out.push_back(tryStatement());
  } else if (w == "function" || w == "sub" || w == "class") {
    // program() takes these three words itself before it calls statement(), so reaching this
    // branch means that a block is open.
    fail("a " + t.text + " is defined at the top level of the script, not inside a block");
  } else {
    out.push_back(simpleStatement());
  }
}

// Var a, b() As T [= v]; Var c(4) As T; Var d As New T(args); several groups by commas.
void Parser::varStatement(Block &out) {
  Pos pos = next().pos;
  for (;;) {
    StmtPtr s = makeStmt(StmtKind::Var, pos);
    // A comma directly after a name adds a name to this group; one after a type or value starts a
    // new group. "Var a, b As Integer, c = 5" gives one statement for a and b with a type, and one
    // for c with a value.
    for (;;) {
      VarName n;
      n.pos = peek().pos;
      n.name = expectName("a variable name");
      if (acceptOp("(")) {
        n.array = true;
        // "b()" leaves `bounds` empty and "c(4)" stores one expression; `array` is set for both.
        if (!acceptOp(")")) n.bounds = argumentList(")");
      }
      s->names.push_back(std::move(n));
      if (!acceptOp(",")) break;
    }
    if (acceptWord("as")) {
      if (acceptWord("new")) {
        s->isNew = true;
        s->type = typeName();
        if (acceptOp("(")) s->args = argumentList(")");
      } else {
        s->type = typeName();
      }
    }
    if (acceptOp("=")) {
      if (s->isNew) fail("a variable declared As New takes no initial value");
      s->value = expression();
    }
    // Either a type or a value is enough, so "Var c = 5" passes and a bare "Var c" does not.
    if (s->type.empty() && !s->value) fail("expected 'As' and a type");
    // Only explicit bounds clash with a value: "b() As T = v" passes, while "c(4) As T = v" is
    // reported at c.
    for (const VarName &n : s->names)
      if (!n.bounds.empty() && s->value)
        failAt(n.pos, "an array with bounds takes no initial value");
    out.push_back(std::move(s));
    if (!acceptOp(",")) break;
  }
  expectLineEnd();
}

StmtPtr Parser::ifStatement() {
  StmtPtr s = makeStmt(StmtKind::If, next().pos);
  s->conditions.push_back(expression());
  expectWord("then");
  if (!atLineEnd()) {
    // One line: If c Then statement [Else statement]
    Block thenBlock;
    // simpleStatement() stops in front of Else, which the test below relies on. It refuses block
    // words such as For and If, so a block cannot be opened in the one-line form.
    thenBlock.push_back(simpleStatement());
    s->blocks.push_back(std::move(thenBlock));
    if (acceptWord("else")) {
      Block elseBlock;
      elseBlock.push_back(simpleStatement());
      s->blocks.push_back(std::move(elseBlock));
    }
    expectLineEnd();
    return s;
  }
  expectLineEnd();
  for (;;) {
    // blocks[i] belongs to conditions[i], and an Else adds one block without a condition. One
    // ElseIf and an Else give 2 conditions and 3 blocks.
    s->blocks.push_back(blockUntil({"elseif", "else", "end if"}, s->pos));
    if (acceptWord("elseif")) {
      s->conditions.push_back(expression());
      expectWord("then");
      expectLineEnd();
      continue;
    }
    // "Else If" in two words is not taken as an Else; it falls to expectWord("end"), which reports
    // it.
    if (isWord("else") && !isWord("if", 1)) {
      next();
      expectLineEnd();
      s->blocks.push_back(blockUntil({"end if"}, s->pos));
    }
    expectWord("end");
    expectWord("if");
    expectLineEnd();
    return s;
  }
}

StmtPtr Parser::forStatement() {
  Pos pos = next().pos;
  bool each = acceptWord("each");
  StmtPtr s = makeStmt(each ? StmtKind::ForEach : StmtKind::For, pos);
  // The loop variable is read as a bare name because expression() would take "i = 1" as a
  // comparison and consume the start value with it.
  s->target = makeExpr(ExprKind::Name, peek().pos);
  s->target->text = expectName("a loop variable");
  if (acceptWord("as")) {
    s->declares = true;
    s->type = typeName();
  }
  if (each) {
    expectWord("in");
    s->value = expression();
  } else {
    expectOp("=");
    s->value = expression();
    if (acceptWord("downto")) {
      s->downTo = true;
    } else {
      expectWord("to");
    }
    s->upper = expression();
    if (acceptWord("step")) s->step = expression();
  }
  expectLineEnd();
  s->body = blockUntil({"next"}, s->pos);
  next();
  // The name after Next is optional, but if given it must match the loop variable apart from case:
  // "Next I" closes "For i".
  if (!atLineEnd()) {
    Pos namePos = peek().pos;
    std::string name = expectName("the loop variable after Next");
    std::string lower;
    // tolower() is undefined for negative values other than EOF, which a plain char can hold,
    // hence the cast to unsigned char.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string want;
    for (char c : s->target->text)
      want += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != want) failAt(namePos, "Next " + name + " closes the loop of " + s->target->text);
  }
  expectLineEnd();
  return s;
}

StmtPtr Parser::whileStatement() {
  StmtPtr s = makeStmt(StmtKind::While, next().pos);
  s->value = expression();
  expectLineEnd();
  s->body = blockUntil({"wend"}, s->pos);
  next();
  expectLineEnd();
  return s;
}

StmtPtr Parser::doStatement() {
  StmtPtr s = makeStmt(StmtKind::Do, next().pos);
  if (isWord("while") || isWord("until")) {
    s->until = next().lower == "until";
    s->value = expression();
  }
  expectLineEnd();
  s->body = blockUntil({"loop"}, s->pos);
  next();
  if (isWord("while") || isWord("until")) {
    // A value already present means that the Do line had a condition; reading on would overwrite
    // it together with `until`. With no condition in either place, `value` is not set.
    if (s->value) fail("a Do loop has one condition, at its Do or at its Loop");
    s->until = next().lower == "until";
    s->testAtEnd = true;
    s->value = expression();
  }
  expectLineEnd();
  return s;
}

StmtPtr Parser::selectStatement() {
  StmtPtr s = makeStmt(StmtKind::Select, next().pos);
  expectWord("case");
  s->value = expression();
  expectLineEnd();
  while (peek().kind == Tok::Newline) next();
  // A Select without any cases is accepted and leaves `cases` empty; any other statement before
  // the first Case is an error.
  if (!isWord("case") && !atBlockEnd({"end select"})) fail("expected 'Case' after 'Select Case'");
  bool sawElse = false;
  while (!atBlockEnd({"end select"})) {
    Pos casePos = peek().pos;
    expectWord("case");
    // Checked when a further Case is met, so this catches a second Case Else as well as an
    // ordinary case after it.
    if (sawElse) failAt(casePos, "'Case Else' must be the last case");
    // Case Else is recorded as a clause with no tests; the other branch adds at least one, so the
    // two cannot be confused.
    CaseClause c;
    if (acceptWord("else")) {
      sawElse = true;
    } else {
      // Tests are separated by commas and may be of mixed form. "Case 1, 3 To 5, Is > 9" gives
      // three: value 1, value 3 with upper 5, and isOp ">" with value 9.
      for (;;) {
        CaseClause::Test test;
        if (acceptWord("is")) {
          const Token &op = peek();
          if (op.kind != Tok::Op || (op.lower != "=" && op.lower != "<>" && op.lower != "<" &&
                                     op.lower != ">" && op.lower != "<=" && op.lower != ">="))
            fail("expected a comparison after 'Case Is'");
          next();
          test.isOp = op.lower;
          test.value = expression();
        } else {
          test.value = expression();
          if (acceptWord("to")) test.upper = expression();
        }
        c.tests.push_back(std::move(test));
        if (!acceptOp(",")) break;
      }
    }
    expectLineEnd();
    // The opener passed on is the Select, so a missing End Select is reported there and not at the
    // last Case.
    c.body = blockUntil({"case", "end select"}, s->pos);
    s->cases.push_back(std::move(c));
  }
  next();
  next();
  expectLineEnd();
  return s;
}

StmtPtr Parser::tryStatement() {
  StmtPtr s = makeStmt(StmtKind::Try, next().pos);
  expectLineEnd();
  s->body = blockUntil({"catch", "finally", "end try"}, s->pos);
  while (isWord("catch")) {
    CatchClause c;
    c.pos = next().pos;
    // A bare Catch leaves `var` and `className` empty, and "Catch e" leaves only `className`
    // empty.
    if (!atLineEnd()) {
      c.var = expectName("a variable name after Catch");
      if (acceptWord("as")) c.className = typeName().name;
    }
    expectLineEnd();
    c.body = blockUntil({"catch", "finally", "end try"}, s->pos);
    s->catches.push_back(std::move(c));
  }
  if (acceptWord("finally")) {
    expectLineEnd();
    // The flag tells a Finally with an empty block from no Finally at all.
    s->hasFinally = true;
    // Only "end try" ends this block, so a Catch placed after Finally is refused as an unexpected
    // keyword.
    s->finally = blockUntil({"end try"}, s->pos);
  }
  expectWord("end");
  expectWord("try");
  expectLineEnd();
  return s;
}

// One-line statements: Raise, Return, Exit, Continue, Print, Assert, an assignment or a call.
StmtPtr Parser::simpleStatement() {
  const Token &t = peek();
  Pos pos = t.pos;
  if (t.kind == Tok::Name) {
    if (t.lower == "raise") {
      next();
      StmtPtr s = makeStmt(StmtKind::Raise, pos);
      s->value = expression();
      return s;
    }
    if (t.lower == "return") {
      next();
      StmtPtr s = makeStmt(StmtKind::Return, pos);
      // Else ends the statement as a line end does; without this test "If c Then Return Else Print
      // 1" would try to read Else as the result.
      if (!atLineEnd() && !isWord("else")) s->value = expression();
      return s;
    }
    if (t.lower == "exit" || t.lower == "continue") {
      next();
      StmtPtr s = makeStmt(t.lower == "exit" ? StmtKind::Exit : StmtKind::Continue, pos);
      // `word` is set only when one of these words follows. Whether such a loop or routine
      // encloses the statement is not checked here.
      if (isWord("for") || isWord("while") || isWord("do") || isWord("sub") || isWord("function"))
        s->word = next().lower;
      return s;
    }
    if (t.lower == "print") {
      next();
      StmtPtr s = makeStmt(StmtKind::Print, pos);
      if (!atLineEnd() && !isWord("else")) s->args.push_back(expression());
      return s;
    }
    if (t.lower == "assert") {
      next();
      StmtPtr s = makeStmt(StmtKind::Assert, pos);
      s->args.push_back(expression());
      if (acceptOp(",")) s->args.push_back(expression());
      return s;
    }
    // Self and Me are reserved but may begin a statement, as in "Self.Run(1)". Other reserved
    // words stop here, which is how a stray Next or Loop gets reported.
    if (t.lower != "self" && t.lower != "me" && isReservedWord(t.lower))
      fail("unexpected keyword '" + t.text + "'");
  }
  // postfix() stops before "=", while expression() would turn the assignment "x = 1" into a
  // comparison.
  ExprPtr target = postfix();
  // Compound assignment: x += 1 and the like; the operator is kept in `word`.
  for (const char *op : {"+", "-", "*", "/"}) {
    // Operator and "=" are separate tokens, and both are checked before either is consumed. "Log
    // -1" has no "=" there, so it goes on to be read as a call with the argument -1.
    if (isOp(op) && isOp("=", 1)) {
      const Token &opToken = next();
      next();
      StmtPtr s = makeStmt(StmtKind::Assign, pos);
      s->word = opToken.lower;
      s->target = std::move(target);
      s->value = expression();
      return s;
    }
  }
  if (acceptOp("=")) {
    StmtPtr s = makeStmt(StmtKind::Assign, pos);
    s->target = std::move(target);
    s->value = expression();
    return s;
  }
  StmtPtr s = makeStmt(StmtKind::Expr, pos);
  // A call without parentheses: obj.Method a, b
  if (!atLineEnd() && !isWord("else")) {
    // Unlike the calls built by postfix(), this one does not set hasParens.
    ExprPtr call = makeExpr(ExprKind::Call, target->pos);
    call->left = std::move(target);
    for (;;) {
      call->args.push_back(expression());
      if (!acceptOp(",")) break;
    }
    target = std::move(call);
  }
  s->value = std::move(target);
  return s;
}

Program parseProgram(std::string_view source) {
  return Parser(tokenize(source)).program();
}

// Uses the same readers as a script, so names, parameter modifiers, defaults and array marks
// follow the same rules in both.
Signature parseSignature(std::string_view text) {
  Parser p(tokenize(text));
  Signature sig;
  sig.text = std::string(text);
  sig.name = p.expectName("a member name");
  sig.params = p.paramList();
  if (p.acceptWord("as")) {
    sig.result = p.typeName();
    sig.hasResult = true;
  }
  // No block or statement reader follows to stumble over leftover words on the line, so they have
  // to be refused here.
  if (!p.atLineEnd()) p.fail("unexpected text after the declaration");
  return sig;
}

}  // namespace qh::script

// parser_internal.h: the parser's state, shared by its statement and expression halves.
#ifndef QUILL_HOST_SCRIPT_PARSER_INTERNAL_H
#define QUILL_HOST_SCRIPT_PARSER_INTERNAL_H

#include <initializer_list>
#include <string>
#include <vector>

#include "script/ast.h"
#include "script/lexer.h"

namespace qh::script {

// How deeply expressions (parentheses, arguments, unary operators) and blocks may nest: the
// parser and the evaluator descend once per level, and a script past this is refused with its
// position rather than allowed to exhaust the native stack. Chains at one level (a + b + c,
// r.Union(s).Union(t)) are read and run in a loop and may be as long as the script is.
constexpr int kMaxNesting = 200;

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : toks_(std::move(tokens)) {}
  Program program();

  // Statements (parser.cpp).
  void statement(Block &out);
  Block blockUntil(std::initializer_list<const char *> enders, Pos opener);
  std::unique_ptr<Routine> routine(const char *endWord);
  std::unique_ptr<ClassDef> classDef();
  void varStatement(Block &out);
  StmtPtr ifStatement();
  StmtPtr forStatement();
  StmtPtr whileStatement();
  StmtPtr doStatement();
  StmtPtr selectStatement();
  StmtPtr tryStatement();
  StmtPtr simpleStatement();
  std::vector<Param> paramList();
  bool atBlockEnd(std::initializer_list<const char *> enders) const;

  // Expressions (parser_expr.cpp).
  ExprPtr expression();
  ExprPtr postfix();  // a primary with its .member and (args) suffixes
  std::vector<ExprPtr> argumentList(const char *close);
  TypeName typeName();

 private:
  ExprPtr orExpr();
  ExprPtr andExpr();
  ExprPtr notExpr();
  ExprPtr comparison();
  ExprPtr additive();
  ExprPtr multiplicative();
  ExprPtr negation();
  ExprPtr power();
  ExprPtr primary();

 public:
  // Reading tokens.
  const Token &peek(size_t ahead = 0) const {
    size_t i = pos_ + ahead;
    return i < toks_.size() ? toks_[i] : toks_.back();
  }
  const Token &next() { return toks_[pos_ < toks_.size() - 1 ? pos_++ : pos_]; }
  bool isWord(const char *word, size_t ahead = 0) const {
    const Token &t = peek(ahead);
    return t.kind == Tok::Name && t.lower == word;
  }
  bool isOp(const char *op, size_t ahead = 0) const {
    const Token &t = peek(ahead);
    return t.kind == Tok::Op && t.lower == op;
  }
  bool acceptWord(const char *word) {
    if (!isWord(word)) return false;
    next();
    return true;
  }
  bool acceptOp(const char *op) {
    if (!isOp(op)) return false;
    next();
    return true;
  }
  void expectWord(const char *word);
  void expectOp(const char *op);
  void expectLineEnd();
  std::string expectName(const char *what);
  bool atLineEnd() const { return peek().kind == Tok::Newline || peek().kind == Tok::End; }
  [[noreturn]] void fail(const std::string &message) const;
  [[noreturn]] void failAt(Pos pos, const std::string &message) const;

 private:
  std::vector<Token> toks_;
  size_t pos_ = 0;
  int expressionDepth_ = 0;
  int blockDepth_ = 0;

  // One level of nesting for as long as it lives; past kMaxNesting, a syntax error here.
  class Nesting {
   public:
    Nesting(const Parser &p, int &depth, const char *what) : depth_(depth) {
      if (++depth_ > kMaxNesting)
        p.fail(std::string(what) + " nested too deeply (more than " + std::to_string(kMaxNesting) +
               " levels)");
    }
    ~Nesting() { --depth_; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;

   private:
    int &depth_;
  };
  Nesting nestExpression() { return Nesting(*this, expressionDepth_, "expressions"); }
  Nesting nestBlock() { return Nesting(*this, blockDepth_, "blocks"); }
};

// Words that end an expression or start a clause; they are never names of variables.
bool isReservedWord(const std::string &lower);

ExprPtr makeExpr(ExprKind kind, Pos pos);

}  // namespace qh::script

#endif  // QUILL_HOST_SCRIPT_PARSER_INTERNAL_H

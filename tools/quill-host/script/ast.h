// ast.h: the parsed script. Expressions and statements are plain records owned through
// unique_ptr; every node keeps the position it started at, for messages.
#ifndef QUILL_HOST_SCRIPT_AST_H
#define QUILL_HOST_SCRIPT_AST_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/errors.h"

namespace qh::script {

struct Type;

// A type as written: "Integer", "NSRectZVK", "String()" (array), empty for none.
struct TypeName {
  std::string name;
  bool array = false;
  // The type it names, once the catalog `resolvedIn` knew its class (Interpreter::typeOf).
  mutable std::shared_ptr<const Type> resolved;
  mutable const void *resolvedIn = nullptr;
  bool empty() const { return name.empty(); }
  std::string text() const { return name + (array ? "()" : ""); }
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Routine;
struct ClassEntry;
struct PropertyEntry;
struct Member;

// What a name or member expression reached the last time it ran, so that the next run finds it
// again without looking the name up: for a member, keyed by the receiver's run-time and declared
// classes; for a name that is no variable, what the script's routines and the plugin's global
// members answer for it.
struct MemberCache {
  bool filled = false;
  const ClassEntry *runtime = nullptr;
  const ClassEntry *declared = nullptr;
  bool memoryBlock = false;                 // the host's MemoryBlock: its members come first
  const Routine *method = nullptr;          // a routine of the script (a method of `owner`)
  const ClassEntry *owner = nullptr;        //
  const PropertyEntry *property = nullptr;  // else a property
  std::vector<const Member *> candidates;   // else the overloads of a plugin member
};

enum class ExprKind : uint8_t {
  Integer,
  Double,
  String,
  Boolean,
  Nil,
  Color,
  Name,       // name
  Self,       // Self / Me
  Member,     // left.name
  Call,       // left(args): a call or an index, told apart when it runs
  Unary,      // op left: "-", "not"
  Binary,     // left op right
  New,        // New type(args)
  IsA,        // left IsA type
  AddressOf,  // AddressOf name
};

struct Expr {
  ExprKind kind;
  Pos pos;
  int64_t integer = 0;
  double number = 0;
  bool boolean = false;
  uint32_t color = 0;
  std::string text;  // Name, Member: the name; String: the contents; Unary/Binary: the operator
  TypeName type;     // New, IsA
  ExprPtr left, right;
  std::vector<ExprPtr> args;
  bool hasParens = false;  // Call/New: written with parentheses
  // Name: the name's number (see Interpreter::nameId), found when it first runs.
  mutable uint32_t nameId = 0;
  mutable std::unique_ptr<MemberCache> members;  // Name, Member: see MemberCache

  Expr() = default;
  ~Expr();
  Expr(const Expr &) = delete;
  Expr &operator=(const Expr &) = delete;
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct Param {
  std::string name;
  TypeName type;
  bool byRef = false;
  bool assigns = false;  // "Assigns": the value on the right of an assignment
  bool paramArray = false;
  bool optional = false;
  ExprPtr defaultValue;
  Pos pos;
  mutable uint32_t nameId = 0;  // see Expr::nameId
};

// A Function, Sub or Event handler.
struct Routine {
  std::string name;
  std::vector<Param> params;
  TypeName result;  // empty for a Sub
  bool shared = false;
  Block body;
  Pos pos;
};

struct ClassDef {
  std::string name;
  std::string superName;
  std::vector<std::unique_ptr<Routine>> events;
  std::vector<std::unique_ptr<Routine>> methods;
  Pos pos;
};

// One name of a Var statement: "a", "a()" or "a(4)".
struct VarName {
  std::string name;
  bool array = false;
  std::vector<ExprPtr> bounds;  // "a(4)": the last index of each dimension
  Pos pos;
  mutable uint32_t nameId = 0;  // see Expr::nameId
};

struct CaseClause {
  // Each test: a value, a range (value To upper) or a comparison (Is op value).
  struct Test {
    ExprPtr value, upper;
    std::string isOp;  // "" for a value or range
  };
  std::vector<Test> tests;  // empty: Case Else
  Block body;
};

struct CatchClause {
  std::string var;        // "" when the exception is not named
  std::string className;  // "" to catch anything
  Block body;
  Pos pos;
  mutable uint32_t nameId = 0;  // of var; see Expr::nameId
};

enum class StmtKind : uint8_t {
  Var,     // Var/Dim names As [New] Type [= value]
  Assign,  // target = value
  Expr,    // a call as a statement
  If,
  For,
  ForEach,
  While,
  Do,  // Do [While|Until c] ... Loop [While|Until c]
  Select,
  Try,
  Raise,
  Return,
  Exit,      // Exit [For|While|Do|Sub|Function]
  Continue,  // Continue [For|While|Do]
  Print,
  Assert,
};

struct Stmt {
  StmtKind kind;
  Pos pos;
  // Var
  std::vector<VarName> names;
  TypeName type;
  bool isNew = false;
  std::vector<ExprPtr> args;  // Var ... As New T(args); Print args; Assert cond, message
  ExprPtr value;              // initial value, assigned value, Raise / Return value, loop value
  ExprPtr target;             // Assign target; For / ForEach variable (a Name)
  // If: conditions[i] guards blocks[i]; a trailing extra block is the Else.
  std::vector<ExprPtr> conditions;
  std::vector<Block> blocks;
  // For: value = start, upper = end, step; While/Do: condition in value
  ExprPtr upper, step;
  bool declares = false;   // For / ForEach: "For i As Integer = ..." declares the variable
  bool downTo = false;     // For ... DownTo
  bool until = false;      // Do: the condition is Until rather than While
  bool testAtEnd = false;  // Do: the condition follows Loop
  Block body;
  std::vector<CaseClause> cases;
  std::vector<CatchClause> catches;
  Block finally;
  bool hasFinally = false;
  std::string word;  // Exit / Continue: "for", "while", "do", "sub", "function" or ""
};

struct Program {
  Block main;
  std::vector<std::unique_ptr<Routine>> routines;
  std::vector<std::unique_ptr<ClassDef>> classes;
};

}  // namespace qh::script

#endif  // QUILL_HOST_SCRIPT_AST_H

// ops.cpp: the operators. Integers wrap on overflow as the host's 64-bit Integer does; / always
// gives a Double; \ and Mod on Integers raise on a zero divisor; String comparisons ignore case,
// as the host's do.
#include <cctype>
#include <cmath>

#include "script/encodings.h"
#include "script/interp.h"

namespace qh::script {
namespace {

// Works out the script's operators on values. binary and unary open Variants first, then choose by
// operator word and operand kinds, with Integer pairs ahead of general numbers. The comparison
// operators all rest on equalValues and compareValues, which also serve Select and For, so a
// change there reaches those statements too. Operands that do not fit end in a SyntaxError,
// whereas a zero divisor raises an exception the script can catch.
int64_t wrapAdd(int64_t a, int64_t b) {
  // Signed overflow is undefined in C++, so the sum is formed unsigned: the largest Integer plus 1
  // gives the smallest.
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t wrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t wrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Compares byte by byte and gives -1, 0 or 1. When one text is the start of the other, the shorter
// comes first, so "ab" is below "ABC".
int compareNoCase(const std::string &a, const std::string &b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int x = std::tolower(static_cast<unsigned char>(a[i]));
    int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Never returns, which is why the operator branches below can end with it and need no result of
// their own.
[[noreturn]] void mismatch(const std::string &op, const Value &l, const Value &r, Pos pos) {
  throw SyntaxError(pos, "type mismatch: " + kindName(l) + " " + op + " " + kindName(r));
}

}  // namespace

Value Interpreter::binary(const std::string &op, const Value &l, const Value &r, Pos pos) {
  if (isVariantBox(l) || isVariantBox(r)) return binary(op, unboxed(l), unboxed(r), pos);
  bool ints = l.kind == Kind::Integer && r.kind == Kind::Integer;
  bool nums = l.isNumber() && r.isNumber();
  if (op == "+") {
    if (l.kind == Kind::String && r.kind == Kind::String) {
      uint32_t le = l.str.encoding(), re = r.str.encoding();
      std::string lb = l.bytes(), rb = r.bytes();
      // The same encoding, or one side empty: the bytes join as they are. Otherwise both sides
      // become UTF-8 text, unless one has no encoding at all: then the bytes join raw.
      if (le == re || rb.empty()) return makeString(lb + rb, le);
      // Two empty sides were settled by the test above and keep the left encoding.
      if (lb.empty()) return makeString(rb, re);
      if (le == xhost::kEncodingRawBytes || re == xhost::kEncodingRawBytes)
        return makeString(lb + rb, xhost::kEncodingRawBytes);
      return makeString(textAsUtf8(lb, le) + textAsUtf8(rb, re), xhost::kEncodingUTF8);
    }
    // Integers go first because a detour through Double would lose digits beyond 2^53.
    if (ints) return Value::integer(wrapAdd(l.i, r.i));
    if (nums) return Value::number(l.asDouble() + r.asDouble());
    mismatch(op, l, r, pos);
  }
  if (op == "-" || op == "*") {
    if (ints) return Value::integer(op == "-" ? wrapSub(l.i, r.i) : wrapMul(l.i, r.i));
    if (nums)
      return Value::number(op == "-" ? l.asDouble() - r.asDouble() : l.asDouble() * r.asDouble());
    mismatch(op, l, r, pos);
  }
  if (op == "/") {
    // Two Integers are divided as Doubles too: 7 / 2 is 3.5. A zero divisor raises nothing here
    // and gives infinity or NaN.
    if (nums) return Value::number(l.asDouble() / r.asDouble());
    mismatch(op, l, r, pos);
  }
  if (op == "\\" || op == "mod") {
    // One Double operand is enough for a Double remainder: 5.5 Mod 2 is 1.5. A zero divisor gives
    // NaN on this path.
    if (op == "mod" && nums && !ints) return Value::number(std::fmod(l.asDouble(), r.asDouble()));
    if (!nums) mismatch(op == "mod" ? "Mod" : op, l, r, pos);
    // \ works on Integers: Double operands lose their fraction first.
    int64_t a = l.kind == Kind::Integer ? l.i : static_cast<int64_t>(std::trunc(l.d));
    int64_t b = r.kind == Kind::Integer ? r.i : static_cast<int64_t>(std::trunc(r.d));
    if (b == 0) raiseHost("DivideByZeroException", "Division by zero");
    // The smallest Integer divided by -1 does not fit and would trap or be undefined in C++.
    // Negating with wrap gives the smallest Integer again, and the remainder by -1 is 0 for any a.
    if (b == -1) return Value::integer(op == "mod" ? 0 : wrapSub(0, a));
    return Value::integer(op == "mod" ? a % b : a / b);
  }
  if (op == "^") {
    if (nums) return Value::number(std::pow(l.asDouble(), r.asDouble()));
    mismatch(op, l, r, pos);
  }
  if (op == "=") return Value::boolean(equalValues(l, r, pos));
  if (op == "<>") return Value::boolean(!equalValues(l, r, pos));
  if (op == "<") return Value::boolean(compareValues(l, r, pos) < 0);
  if (op == ">") return Value::boolean(compareValues(l, r, pos) > 0);
  if (op == "<=") return Value::boolean(compareValues(l, r, pos) <= 0);
  if (op == ">=") return Value::boolean(compareValues(l, r, pos) >= 0);
  if (op == "is") return Value::boolean(isSame(l, r));
  // Booleans combine logically and Integers bit by bit: 6 And 3 is 2. A Boolean with an Integer is
  // a mismatch. Both operands are values by now, so nothing is short-circuited here.
  if (op == "and" || op == "or" || op == "xor") {
    if (l.kind == Kind::Boolean && r.kind == Kind::Boolean) {
      bool a = l.truthy(), b = r.truthy();
      return Value::boolean(op == "and" ? a && b : op == "or" ? a || b : a != b);
    }
    if (ints) return Value::integer(op == "and" ? l.i & r.i : op == "or" ? l.i | r.i : l.i ^ r.i);
    mismatch(op, l, r, pos);
  }
  throw SyntaxError(pos, "unknown operator " + op);
}

Value Interpreter::unary(const std::string &op, const Value &v, Pos pos) {
  if (isVariantBox(v)) return unary(op, unboxed(v), pos);
  if (op == "-") {
    // The smallest Integer has no positive counterpart and stays itself.
    if (v.kind == Kind::Integer) return Value::integer(wrapSub(0, v.i));
    if (v.kind == Kind::Double) return Value::number(-v.d);
    throw SyntaxError(pos, "type mismatch: - " + kindName(v));
  }
  // Any operator word other than - is treated as Not. On an Integer it flips every bit, so Not 5
  // is -6.
  if (v.kind == Kind::Boolean) return Value::boolean(!v.truthy());
  if (v.kind == Kind::Integer) return Value::integer(~v.i);
  throw SyntaxError(pos, "type mismatch: Not " + kindName(v));
}

// Tests identity, not content: two arrays with equal items are different unless they are the same
// array. Encodings are the exception and compare by their number.
bool Interpreter::isSame(const Value &l, const Value &r) const {
  if (l.kind == Kind::Encoding || r.kind == Kind::Encoding)
    return l.kind == r.kind ? l.i == r.i : false;
  if (l.kind == Kind::Array && r.kind == Kind::Array) return l.arr == r.arr;
  // The kind checks matter when both pointers are null: Nil is the same as Nil, but a plain value
  // such as an Integer must not pass for it.
  return l.objectPtr() == r.objectPtr() && (l.isNil() || l.kind == Kind::Object) &&
         (r.isNil() || r.kind == Kind::Object);
}

bool Interpreter::equalValues(const Value &l, const Value &r, Pos pos) {
  bool lref = l.isNil() || l.kind == Kind::Object || l.kind == Kind::Encoding ||
              l.kind == Kind::Array || l.kind == Kind::Delegate;
  bool rref = r.isNil() || r.kind == Kind::Object || r.kind == Kind::Encoding ||
              r.kind == Kind::Array || r.kind == Kind::Delegate;
  if (lref && rref && l.kind != Kind::Ptr && r.kind != Kind::Ptr) {
    // Two delegates are equal when they call the same routine on the same object, even if they
    // were made separately.
    if (l.kind == Kind::Delegate && r.kind == Kind::Delegate)
      return l.fn->routine == r.fn->routine && l.fn->self == r.fn->self;
    return isSame(l, r);
  }
  // Booleans, Colors and Ptrs can be equal or not but have no order, so they are settled here;
  // compareValues would refuse them.
  if (l.kind == Kind::Boolean && r.kind == Kind::Boolean) return l.i == r.i;
  if (l.kind == Kind::Color && r.kind == Kind::Color) return l.i == r.i;
  if (l.kind == Kind::Ptr && r.kind == Kind::Ptr) return l.i == r.i;
  if (l.kind == Kind::Ptr && r.isNil()) return l.i == 0;  // Nil is the null Ptr
  if (l.isNil() && r.kind == Kind::Ptr) return r.i == 0;
  // Numbers and Strings end up here, and so do pairs that do not match, such as an Integer and
  // Nil, for which compareValues throws.
  return compareValues(l, r, pos) == 0;
}

int Interpreter::compareValues(const Value &l, const Value &r, Pos pos) {
  // Integers are compared as such, since two large neighbours can become the same Double. An
  // Integer against a Double does go through Double.
  if (l.kind == Kind::Integer && r.kind == Kind::Integer) return l.i < r.i ? -1 : l.i > r.i;
  if (l.isNumber() && r.isNumber()) {
    double a = l.asDouble(), b = r.asDouble();
    return a < b ? -1 : a > b ? 1 : 0;
  }
  if (l.kind == Kind::String && r.kind == Kind::String)
    return compareNoCase(textOf(l, pos), textOf(r, pos));
  throw SyntaxError(pos, "type mismatch: cannot compare " + kindName(l) + " with " + kindName(r));
}

}  // namespace qh::script

// builtins.cpp: the global functions of the language that scripts use: conversions (Str, Val,
// CStr, CDbl), the classic string functions (Len, Left, Mid, InStr, ...), arithmetic (Abs,
// Sqrt, Round, ...), Array, Ubound, Join, Split, DefineEncoding, ConvertEncoding and RGB.
#include <cmath>
#include <cstdlib>

#include "script/encodings.h"
#include "script/interp.h"
#include "xhost/arrays.h"
#include "xhost/variant.h"

namespace qh::script {
namespace {

// Both bounds are inclusive. Callers run this before they index args, so a script that passes too
// few arguments gets a SyntaxError at its own position instead of a read past the end. With min 2
// and max 3 the message reads "takes 2 to 3 arguments"; with equal bounds just the one number.
void need(const std::vector<Arg> &args, size_t min, size_t max, const char *fn, Pos pos) {
  if (args.size() < min || args.size() > max)
    throw SyntaxError(pos, std::string(fn) + " takes " +
                               (min == max ? std::to_string(min)
                                           : std::to_string(min) + " to " + std::to_string(max)) +
                               " arguments");
}

// The common element type of Array(...)'s values: Integer, Double when any is a Double, the
// type itself when all agree, else Variant.
Type commonType(const std::vector<Arg> &args) {
  // The type is folded from left to right. Array(1, 2.5) goes from Integer to Double; a Boolean
  // after that turns it into Variant, and it stays Variant, because Variant is not one of the two
  // number types tested below. The caller must rule out an empty list, since t is only set by the
  // first value.
  Type t;
  bool first = true;
  for (const Arg &a : args) {
    Type k;
    switch (a.value.kind) {
      case Kind::Integer:
        k = Type::of(Base::Integer);
        break;
      case Kind::Double:
        k = Type::of(Base::Double);
        break;
      case Kind::Boolean:
        k = Type::of(Base::Boolean);
        break;
      case Kind::String:
        k = Type::of(Base::String);
        break;
      case Kind::Color:
        k = Type::of(Base::Color);
        break;
      case Kind::Object:
      case Kind::Nil:
        // Nil counts as an object, so a list that mixes objects and Nil stays an object array. The
        // class name is left empty, and only the base is compared below, so objects of different
        // classes agree too.
        k = Type::object("");
        break;
      default:
        k = Type::of(Base::Variant);
    }
    if (first) {
      t = k;
      first = false;
    } else if (t.base != k.base) {
      bool numbers = (t.base == Base::Integer || t.base == Base::Double) &&
                     (k.base == Base::Integer || k.base == Base::Double);
      // Integer and Double in either order widen to Double. A pair of other differing bases has
      // only Variant in common.
      t = numbers ? Type::of(Base::Double) : Type::of(Base::Variant);
    }
  }
  return t;
}

}  // namespace

// No conversion happens here: a number in a String position is refused, not formatted. The index
// is checked as well, so a missing argument ends in the same error. The message counts arguments
// from 1, while i counts from 0.
Value Interpreter::stringArg(std::vector<Arg> &args, size_t i, Pos pos, const char *fn) {
  if (i >= args.size() || args[i].value.kind != Kind::String)
    throw SyntaxError(pos,
                      std::string(fn) + ": argument " + std::to_string(i + 1) + " is a String");
  return args[i].value;
}

// A Double is accepted too and goes through convert, which decides what becomes of it. Values that
// are not numbers are refused before convert sees them.
int64_t Interpreter::integerArg(std::vector<Arg> &args, size_t i, Pos pos, const char *fn) {
  if (i >= args.size() || !args[i].value.isNumber())
    throw SyntaxError(pos,
                      std::string(fn) + ": argument " + std::to_string(i + 1) + " is an Integer");
  return convert(args[i].value, Type::of(Base::Integer), pos, fn).i;
}

// The name is compared exactly against lower-case literals, so the caller has to pass it in lower
// case. True means the call was handled and out holds the result; false means no builtin has this
// name. Wrong arguments to a known name throw and do not return false.
bool Interpreter::builtin(const std::string &name, std::vector<Arg> &args, Pos pos, Value &out) {
  // String functions of the classic form: the string first, then the member's arguments.
  struct StringFn {
    const char *name;
    // The name under which stringMember knows the same operation; it is also the name shown in the
    // argument count error.
    const char *member;
    // These counts include the string itself, so Mid with 2 to 3 arguments passes 1 or 2 on to the
    // member.
    size_t min, max;
  };
  static const StringFn stringFns[] = {
      {"len", "Length", 1, 1},
      {"lenb", "Bytes", 1, 1},
      {"left", "Left", 2, 2},
      {"right", "Right", 2, 2},
      {"mid", "Mid", 2, 3},
      {"uppercase", "Uppercase", 1, 1},
      {"lowercase", "Lowercase", 1, 1},
      {"trim", "Trim", 1, 1},
      {"ltrim", "TrimLeft", 1, 1},
      {"rtrim", "TrimRight", 1, 1},
      {"asc", "Asc", 1, 1},
      {"replace", "Replace", 3, 3},
      {"replaceall", "ReplaceAll", 3, 3},
      {"nthfield", "NthField", 3, 3},
      {"countfields", "CountFields", 2, 2},
      {"defineencoding", "DefineEncoding", 2, 2},
      {"convertencoding", "ConvertEncoding", 2, 2},
  };
  for (const StringFn &f : stringFns) {
    if (name != f.name) continue;
    // This has to come before the split below: args.begin() + 1 is only valid when there is at
    // least one argument.
    need(args, f.min, f.max, f.member, pos);
    Value s = stringArg(args, 0, pos, f.name);
    // The string becomes the receiver and the others move down by one: Left(s, 3) is run as
    // s.Left(3).
    std::vector<Arg> rest(args.begin() + 1, args.end());
    stringMember(s, f.member, &rest, pos, out);
    return true;
  }
  if (name == "instr") {
    // InStr([start,] source, find): 1-based, 0 when not found, case-insensitive.
    need(args, 2, 3, "InStr", pos);
    // The optional start comes first, so the other two arguments shift: source is args[0] and find
    // args[1] without it, args[1] and args[2] with it.
    size_t first = args.size() == 3 ? 1 : 0;
    int64_t start = args.size() == 3 ? integerArg(args, 0, pos, "InStr") : 1;
    Value s = stringArg(args, first, pos, "InStr");
    // IndexOf counts from 0 while InStr counts from 1, so the start goes down by one here and the
    // result up by one below. A match at the very beginning is 0 there and 1 here, and "not found"
    // goes from -1 to 0.
    std::vector<Arg> rest{{Value::integer(start - 1), nullptr}, args[first + 1]};
    stringMember(s, "IndexOf", &rest, pos, out);
    out = Value::integer(out.i + 1);
    return true;
  }
  if (name == "vartype") {
    // The host's own answer, for the value as a Variant parameter receives it.
    need(args, 1, 1, "VarType", pos);
    // Going through toVariant means that a plain value and one already held as a Variant are asked
    // about in the same way. Nil has no host object to ask, so it is answered with 0 directly.
    Value v = toVariant(args[0].value, pos);
    if (v.kind != Kind::Object && !v.isNil())
      throw SyntaxError(pos, "VarType cannot tell the type of a " + kindName(v));
    out = Value::integer(v.isNil() ? 0 : xhost::variantType(v.obj->handle));
    return true;
  }
  if (name == "shrinkingarray") {
    // The host's test hook: the array as a Variant (a new host array), which drops its last
    // element at the plugin's n-th upper-bound query, as if host code removed it meanwhile.
    need(args, 2, 2, "ShrinkingArray", pos);
    if (args[0].value.kind != Kind::Array)
      throw SyntaxError(pos, "ShrinkingArray takes an array, not a " + kindName(args[0].value));
    int64_t queries = integerArg(args, 1, pos, "ShrinkingArray");
    out = toVariant(args[0].value, pos);
    // The countdown is set on the new host array held by out, not on the script's own array.
    xhost::Array::borrow(out.objectPtr()).shrinkAfterQueries(queries);
    return true;
  }
  if (name == "str" || name == "cstr") {
    need(args, 1, 1, "Str", pos);
    // A Variant is opened first, so the tests below see the value inside it and not the box, which
    // would be refused as an Object.
    const Value v = unboxed(args[0].value);
    if (v.kind == Kind::String) {
      // A String is handed back as it is and so keeps its own encoding; only text formatted here
      // is marked as UTF-8.
      out = v;
    } else if (v.kind == Kind::Object || v.kind == Kind::Nil || v.kind == Kind::Array ||
               v.kind == Kind::Delegate || v.kind == Kind::Encoding) {
      throw SyntaxError(pos, "Str cannot format a value of type " + kindName(v));
    } else {
      out = makeString(formatValue(v), xhost::kEncodingUTF8);
    }
    return true;
  }
  if (name == "val" || name == "cdbl") {
    need(args, 1, 1, "Val", pos);
    // This is the one difference between the two names: CDbl also takes a number, while Val
    // insists on a String.
    if (name == "cdbl" && args[0].value.isNumber()) {
      out = Value::number(args[0].value.asDouble());
      return true;
    }
    std::string text = textOf(stringArg(args, 0, pos, "Val"), pos);
    // The pointer walks within text, so text has to stay alive and unchanged until the parsing is
    // done.
    const char *start = text.c_str();
    while (*start == ' ') ++start;
    char *end = nullptr;
    double d;
    // "&hFF" gives 255. The test of start[1] is in bounds even for a lone "&", because c_str()
    // ends with a zero byte.
    if ((start[0] == '&') && (start[1] == 'h' || start[1] == 'H'))
      d = static_cast<double>(std::strtoll(start + 2, &end, 16));
    else
      d = std::strtod(start, &end);
    // Parsing stops at the first character that does not fit, so "12abc" gives 12. When nothing
    // could be read, end equals start and the result is 0, not an error.
    out = Value::number(end == start ? 0 : d);
    return true;
  }
  if (name == "hex") {
    need(args, 1, 1, "Hex", pos);
    char buf[32];
    // The value is printed as unsigned 64 bits, so a negative number shows its two's complement
    // form: 255 gives "FF", -1 gives sixteen Fs. Both fit easily in the buffer.
    std::snprintf(buf, sizeof buf, "%llX",
                  static_cast<unsigned long long>(integerArg(args, 0, pos, "Hex")));
    out = makeString(buf, xhost::kEncodingUTF8);
    return true;
  }
  if (name == "chr") {
    need(args, 1, 1, "Chr", pos);
    int64_t cp = integerArg(args, 0, pos, "Chr");
    // Only Unicode scalar values have a UTF-8 form; anything else would make invalid text.
    if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      raiseHost("InvalidArgumentException",
                "Chr: " + std::to_string(cp) + " is no Unicode scalar value");
    std::string s;
    // The range check above makes this cast lossless and guarantees that the last branch needs no
    // more than four bytes.
    auto u = static_cast<uint32_t>(cp);
    if (u < 0x80) {
      s += static_cast<char>(u);
    } else if (u < 0x800) {
      // The lead byte carries the top bits and each following byte six more. U+00E9 becomes C3 A9.
      s += static_cast<char>(0xC0 | (u >> 6));
      s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      // U+20AC becomes E2 82 AC.
      s += static_cast<char>(0xE0 | (u >> 12));
      s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // U+1F600 becomes F0 9F 98 80.
      s += static_cast<char>(0xF0 | (u >> 18));
      s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (u & 0x3F));
    }
    out = makeString(s, xhost::kEncodingUTF8);
    return true;
  }
  struct MathFn {
    const char *name;
    double (*fn)(double);
  };
  // The results are Doubles even for Floor, Ceiling and Round. Round takes halves away from zero:
  // 2.5 gives 3 and -2.5 gives -3. Captureless lambdas pick the double overload and convert to the
  // plain function pointer in the table.
  static const MathFn mathFns[] = {
      {"sqrt", [](double x) { return std::sqrt(x); }},
      {"floor", [](double x) { return std::floor(x); }},
      {"ceiling", [](double x) { return std::ceil(x); }},
      {"round", [](double x) { return std::round(x); }},
      {"sin", [](double x) { return std::sin(x); }},
      {"cos", [](double x) { return std::cos(x); }},
      {"tan", [](double x) { return std::tan(x); }},
      {"exp", [](double x) { return std::exp(x); }},
      {"log", [](double x) { return std::log(x); }},
  };
  for (const MathFn &f : mathFns) {
    if (name != f.name) continue;
    need(args, 1, 1, f.name, pos);
    if (!args[0].value.isNumber()) throw SyntaxError(pos, std::string(f.name) + " takes a number");
    out = Value::number(f.fn(args[0].value.asDouble()));
    return true;
  }
  if (name == "abs") {
    need(args, 1, 1, "Abs", pos);
    const Value &v = args[0].value;
    // The kind is kept: an Integer gives an Integer. The negation is done unsigned because
    // negating the smallest 64-bit Integer would overflow, which is undefined for signed values;
    // that one value comes back unchanged.
    if (v.kind == Kind::Integer)
      out = Value::integer(v.i < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(v.i)) : v.i);
    else if (v.kind == Kind::Double)
      out = Value::number(std::fabs(v.d));
    else
      throw SyntaxError(pos, "Abs takes a number");
    return true;
  }
  if (name == "max" || name == "min" || name == "pow") {
    need(args, 2, 2, name.c_str(), pos);
    const Value &a = args[0].value, &b = args[1].value;
    if (!a.isNumber() || !b.isNumber()) throw SyntaxError(pos, name + " takes numbers");
    if (name == "pow") {
      out = Value::number(std::pow(a.asDouble(), b.asDouble()));
    } else {
      // On a tie the first argument wins, for Max and Min alike.
      bool firstWins =
          name == "max" ? compareValues(a, b, pos) >= 0 : compareValues(a, b, pos) <= 0;
      // Two Integers give an Integer, so large values do not lose digits in a Double. With a
      // Double on either side the result is a Double whichever wins: Max(3, 2.5) is 3.0.
      out = (a.kind == Kind::Integer && b.kind == Kind::Integer)
                ? (firstWins ? a : b)
                : Value::number((firstWins ? a : b).asDouble());
    }
    return true;
  }
  if (name == "rgb") {
    need(args, 3, 4, "RGB", pos);
    // The bytes end up as red, green, blue from high to low: RGB(255, 128, 0) gives 0xFF8000. Each
    // component is masked to its low eight bits, not clamped, so 256 counts as 0 and -1 as 255.
    uint32_t c = 0;
    for (size_t i = 0; i < 3; ++i)
      c = (c << 8) | (static_cast<uint32_t>(integerArg(args, i, pos, "RGB")) & 0xFF);
    // The fourth component goes into the top byte, which stays 0 when it is left out.
    if (args.size() == 4)
      c |= (static_cast<uint32_t>(integerArg(args, 3, pos, "RGB")) & 0xFF) << 24;
    out = Value::color(c);
    return true;
  }
  if (name == "array") {
    // An empty list has no value to take an element type from.
    if (args.empty()) throw SyntaxError(pos, "Array takes at least one value");
    Type t = commonType(args);
    out = Value::array(t);
    // Every value is converted to the common type, so the items match the element type of the
    // array: Array(1, 2.5) stores 1 as a Double.
    for (const Arg &a : args) out.arr->items.push_back(convert(a.value, t, pos, "Array"));
    return true;
  }
  if (name == "ubound") {
    need(args, 1, 1, "Ubound", pos);
    if (args[0].value.kind != Kind::Array) throw SyntaxError(pos, "Ubound takes an array");
    // This is the last valid index, so an empty array gives -1. The cast comes before the
    // subtraction because the size is unsigned and would wrap around.
    out = Value::integer(static_cast<int64_t>(args[0].value.arr->items.size()) - 1);
    return true;
  }
  if (name == "join") {
    need(args, 1, 2, "Join", pos);
    const Value &list = args[0].value;
    // The element type is tested, not the items, so an empty String array passes and gives an
    // empty string.
    if (list.kind != Kind::Array || list.arr->element.base != Base::String)
      throw SyntaxError(pos, "Join takes a String array");
    std::string sep = args.size() > 1 ? textOf(stringArg(args, 1, pos, "Join"), pos) : " ";
    std::string joined;
    // The separator goes in front of each item but the first, so there is none at the end.
    for (size_t i = 0; i < list.arr->items.size(); ++i)
      joined += (i ? sep : "") + textOf(list.arr->items[i], pos);
    out = makeString(joined, xhost::kEncodingUTF8);
    return true;
  }
  if (name == "split") {
    need(args, 1, 2, "Split", pos);
    Value s = stringArg(args, 0, pos, "Split");
    std::vector<Arg> rest(args.begin() + 1, args.end());
    // The member gets its separator explicitly; without one the default is a single space, as in
    // Join.
    if (rest.empty()) rest.push_back({makeString(" ", xhost::kEncodingUTF8), nullptr});
    stringMember(s, "Split", &rest, pos, out);
    return true;
  }
  return false;
}

}  // namespace qh::script

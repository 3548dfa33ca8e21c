// arrays.cpp: members of arrays: LastIndex, Count, Add, AddAt, RemoveAt, RemoveAll, IndexOf,
// Pop, ResizeTo and Sort, with the classic names (Ubound, Append, Insert, Remove, Redim) too.
#include <algorithm>

#include "script/interp.h"

namespace qh::script {

// Runs the array member called name, matched without regard to case, and returns false if arrays
// have none by that name. A null args, meaning no argument list, counts as an empty one, so Count
// works with or without parentheses.
bool Interpreter::arrayMember(const Value &a, const std::string &name, std::vector<Arg> *args,
                              Pos pos, Value &out) {
  std::vector<Arg> none;
  std::vector<Arg> &in = args ? *args : none;
  auto &items = a.arr->items;
  const Type element = a.arr->element;
  std::string n = lowerCase(name);
  auto size = static_cast<int64_t>(items.size());
  // The limit is inclusive: AddAt passes size, which allows inserting just past the end, and
  // RemoveAt passes size - 1, which on an empty array is -1 and rejects every index.
  auto checkIndex = [&](int64_t i, int64_t limit) {
    if (i < 0 || i > limit)
      raiseHost("OutOfBoundsException",
                "index " + std::to_string(i) + " is outside 0 to " + std::to_string(limit));
  };
  auto count = [&](size_t k) {
    if (in.size() != k)
      throw SyntaxError(
          pos, name + " takes " + std::to_string(k) + (k == 1 ? " argument" : " arguments"));
  };
  // Members without a result, such as Add or Sort, leave this empty value.
  out = Value();
  if (n == "lastindex" || n == "lastrowindex" || n == "ubound") {
    count(0);
    // An empty array gives -1.
    out = Value::integer(size - 1);
  } else if (n == "count") {
    count(0);
    out = Value::integer(size);
  } else if (n == "add" || n == "append") {
    count(1);
    items.push_back(convert(in[0].value, element, pos, "an array element"));
  } else if (n == "addat" || n == "insert") {
    count(2);
    int64_t i = integerArg(in, 0, pos, name.c_str());
    checkIndex(i, size);
    items.insert(items.begin() + i, convert(in[1].value, element, pos, "an array element"));
  } else if (n == "removeat" || n == "remove") {
    count(1);
    int64_t i = integerArg(in, 0, pos, name.c_str());
    checkIndex(i, size - 1);
    items.erase(items.begin() + i);
  } else if (n == "removeall") {
    count(0);
    items.clear();
  } else if (n == "pop") {
    count(0);
    if (items.empty()) raiseHost("OutOfBoundsException", "Pop of an empty array");
    // Copied out first, since pop_back destroys the element.
    out = items.back();
    items.pop_back();
  } else if (n == "indexof") {
    count(1);
    // Stays -1 if nothing matches; otherwise the first match wins.
    out = Value::integer(-1);
    for (size_t i = 0; i < items.size(); ++i)
      if (equalValues(items[i], in[0].value, pos)) {
        out = Value::integer(static_cast<int64_t>(i));
        break;
      }
  } else if (n == "resizeto" || n == "redim") {
    count(1);
    int64_t last = integerArg(in, 0, pos, name.c_str());
    if (last < -1) raiseHost("OutOfBoundsException", "negative array bound");
    // The argument is the last index, not the count: 4 leaves five elements and -1 none. Growing
    // fills with the element type's default; shrinking drops the tail.
    items.resize(static_cast<size_t>(last) + 1, defaultValue(element));
  } else if (n == "sort") {
    count(0);
    // Tested on the declared element type, so even an empty array of another type is refused.
    if (!element.isNumber() && element.base != Base::String)
      throw SyntaxError(pos, "Sort orders arrays of numbers or Strings");
    std::stable_sort(items.begin(), items.end(),
                     [&](const Value &x, const Value &y) { return compareValues(x, y, pos) < 0; });
  } else {
    return false;
  }
  return true;
}

}  // namespace qh::script

// type_check.cpp: the typed-send check. A method's registered encoding and the encoding a call
// site implies are each read into one ABI class per slot (result, self, _cmd, arguments) and
// compared slot by slot:
//   integers by width: 'c' 'C' 'B' one byte, 's' 'S' two, 'i' 'I' 'l' 'L' four, 'q' 'Q' eight,
//   't' 'T' sixteen; 'f', 'd', 'D' and 'v' each on their own;
//   pointer-like: '@' (also '@?' and '@"Name"'), '#', ':', '*' and '^type', all alike;
//   structs by value by their flattened fields, names ignored ({CGRect={CGPoint=dd}{CGSize=dd}}
//   and {NSRect=dddd} agree); arrays inside structs as that many fields.
// Frame offsets and the qualifiers r n N o O R V A are skipped.
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace cocoa::rt {

namespace {

void skip_qualifiers(const char *&p) {
  while (*p != '\0' && strchr("rnNoORVA", *p) != nullptr) ++p;
}

void skip_number(const char *&p) {
  if (*p == '-') ++p;
  while (isdigit(static_cast<unsigned char>(*p))) ++p;
}

// Skips a quoted field or class name ("x" in {CGPoint="x"d"y"d}).
bool skip_quoted(const char *&p) {
  if (*p != '"') return true;
  const char *end = strchr(p + 1, '"');
  if (end == nullptr) return false;
  p = end + 1;
  return true;
}

// Skips one whole type without reading it: the pointee of a pointer.
bool skip_type(const char *&p) {
  skip_qualifiers(p);
  char open = *p;
  if (open == '\0') return false;
  if (open == '^') return skip_type(++p);
  if (open == '@') {
    ++p;
    if (*p == '?') ++p;
    return skip_quoted(p);
  }
  char close = open == '{' ? '}' : open == '(' ? ')' : open == '[' ? ']' : '\0';
  if (close == '\0') {
    ++p;
    if (open == 'b') skip_number(p);
    return true;
  }
  int depth = 0;
  for (; *p != '\0'; ++p) {
    if (*p == '{' || *p == '(' || *p == '[') ++depth;
    if (*p == '}' || *p == ')' || *p == ']') {
      if (--depth == 0) {
        ++p;
        return true;
      }
    }
  }
  return false;
}

// Reads one type at p into its ABI classes, appended to out. Structs and arrays nested inside a
// struct add their fields only, so a struct reads as its flattened fields.
bool read_type(const char *&p, std::string &out, bool nested) {
  skip_qualifiers(p);
  char c = *p++;
  switch (c) {
    case 'c':
    case 'C':
    case 'B':
      out += '1';
      return true;
    case 's':
    case 'S':
      out += '2';
      return true;
    case 'i':
    case 'I':
    case 'l':
    case 'L':
      out += '4';
      return true;
    case 'q':
    case 'Q':
      out += '8';
      return true;
    case 't':
    case 'T':
      out += 'X';
      return true;
    case 'f':
    case 'd':
    case 'D':
    case 'v':
    case '?':
      out += c;
      return true;
    case '*':
    case '#':
    case ':':
      out += 'p';
      return true;
    case '@':
      if (*p == '?') ++p;
      out += 'p';
      return skip_quoted(p);
    case '^':
      out += 'p';
      return skip_type(p);
    case 'b':
      out += 'b';
      while (isdigit(static_cast<unsigned char>(*p))) out += *p++;
      return true;
    case 'j':  // complex: a pair of the element type
      out += 'j';
      return read_type(p, out, true);
    case '{': {
      while (*p != '\0' && *p != '=' && *p != '}') ++p;
      if (*p == '\0') return false;
      if (!nested) out += '{';
      if (*p == '=') {
        ++p;
        while (*p != '}') {
          if (*p == '\0' || !skip_quoted(p)) return false;
          if (*p == '}') break;
          if (!read_type(p, out, true)) return false;
        }
      }
      ++p;
      if (!nested) out += '}';
      return true;
    }
    case '[': {
      long count = strtol(p, const_cast<char **>(&p), 10);
      std::string element;
      if (!read_type(p, element, true) || *p != ']') return false;
      ++p;
      if (!nested) out += '[';
      for (long i = 0; i < count; ++i) out += element;
      if (!nested) out += ']';
      return true;
    }
    case '(': {  // unions: compared by their spelling
      const char *start = p - 1;
      --p;
      if (!skip_type(p)) return false;
      out.append(start, p);
      return true;
    }
    default:
      return false;
  }
}

// One entry per slot; false when the encoding cannot be read.
bool read_encoding(const char *types, std::vector<std::string> &slots) {
  const char *p = types;
  while (*p != '\0') {
    std::string slot;
    if (!read_type(p, slot, false)) return false;
    slots.push_back(std::move(slot));
    skip_number(p);
  }
  return true;
}

}  // namespace

bool encodings_compatible(const char *a, const char *b) {
  std::vector<std::string> slotsA, slotsB;
  if (!read_encoding(a, slotsA)) fatal("cannot read the type encoding \"%s\"", a);
  if (!read_encoding(b, slotsB)) fatal("cannot read the type encoding \"%s\"", b);
  return slotsA == slotsB;
}

// Reached when the signature is not among the method's first checked ones (check_send_types in
// runtime.h). Records a compatible signature where later sends find it without the lock.
void check_send_types_slow(id self, Method m, const char *callerTypes) {
  std::lock_guard guard(m->checkedLock);
  std::atomic<const char *> *freeSlot = nullptr;
  for (std::atomic<const char *> &slot : m->checkedInPlace) {
    const char *seen = slot.load(std::memory_order_relaxed);
    if (seen == callerTypes) return;
    if (seen == nullptr) {
      freeSlot = &slot;
      break;
    }
  }
  for (const char *seen : m->checked) {
    if (seen == callerTypes) return;
  }
  // With the switch off, or a method added without an encoding, every signature passes.
  const char *registered = m->types.load();
  const bool checks = switches().checkSendTypes && registered != nullptr && *registered != '\0';
  if (checks && !encodings_compatible(registered, callerTypes)) {
    fatal(
        "typed send does not match the method: %s[%s %s] is registered as \"%s\" but the "
        "caller's types are \"%s\"",
        is_class_object(self) ? "+" : "-", object_getClassName(self), sel_getName(m->name),
        registered, callerTypes);
  }
  if (freeSlot != nullptr) {
    freeSlot->store(callerTypes, std::memory_order_release);
  } else {
    m->checked.push_back(callerTypes);
  }
}

}  // namespace cocoa::rt

// value_objects.h: making and reading the plugin's value objects (NSPointZVK, NSSizeZVK,
// NSRectZVK, NSRangeZVK, NSEdgeInsetsZVK) from host code, for the tables of the value-class
// tests. Every field is read and written as a double, whatever its host type; a range's UInt32
// fields convert exactly.
#ifndef TESTS_PLUGIN_VALUE_OBJECTS_H
#define TESTS_PLUGIN_VALUE_OBJECTS_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "xhost/calls.h"
#include "xhost/host.h"

namespace values {

// One value class as host code sees it.
struct ValueClass {
  const char *name;
  size_t recordSize;                 // bytes of the Cocoa record (the data size)
  std::vector<const char *> fields;  // the properties of the record's fields, in record order
  const char *valuesConstructor;     // the constructor that takes the fields in record order
  bool rangeFields = false;          // UInt32 properties over 64-bit unsigned fields
};

inline const ValueClass kPoint{
    "NSPointZVK", 16, {"X", "Y"}, "Constructor(x as double, y as double)"};
inline const ValueClass kSize{
    "NSSizeZVK", 16, {"Width", "Height"}, "Constructor(Width as double, Height as double)"};
inline const ValueClass kRect{"NSRectZVK",
                              32,
                              {"X", "Y", "Width", "Height"},
                              "Constructor(X as double, Y as double, W as double, H as double)"};
inline const ValueClass kRange{"NSRangeZVK",
                               16,
                               {"Location", "Length"},
                               "Constructor(Location as UInt32, Length as UInt32)",
                               true};
inline const ValueClass kInsets{
    "NSEdgeInsetsZVK",
    32,
    {"Top", "Left", "Bottom", "Right"},
    "Constructor(top as double, left as double, bottom as double, right as double)"};

inline const ValueClass *const kAllClasses[] = {&kPoint, &kSize, &kRect, &kRange, &kInsets};

// A new object made with the values constructor.
inline xhost::Object Make(const ValueClass &c, const std::vector<double> &v) {
  xhost::Object o = xhost::Host::get().newObject(c.name);
  if (c.rangeFields) {
    o.call<void>(c.valuesConstructor, static_cast<uint32_t>(v.at(0)),
                 static_cast<uint32_t>(v.at(1)));
  } else if (c.fields.size() == 2) {
    o.call<void>(c.valuesConstructor, v.at(0), v.at(1));
  } else {
    o.call<void>(c.valuesConstructor, v.at(0), v.at(1), v.at(2), v.at(3));
  }
  return o;
}

// The fields through their properties, in record order.
inline std::vector<double> Read(const ValueClass &c, const xhost::Object &o) {
  std::vector<double> out;
  for (const char *field : c.fields)
    out.push_back(c.rangeFields ? static_cast<double>(o.property<uint32_t>(field))
                                : o.property<double>(field));
  return out;
}

// The record's bytes through the Handle address.
inline std::vector<unsigned char> RecordBytes(const ValueClass &c, const xhost::Object &o) {
  auto *p = static_cast<const unsigned char *>(o.property<void *>("Handle"));
  return std::vector<unsigned char>(p, p + c.recordSize);
}

// A record of these field values in the class's binary form (doubles, or 64-bit unsigned).
inline std::vector<unsigned char> RecordOf(const ValueClass &c, const std::vector<double> &v) {
  std::vector<unsigned char> bytes(c.recordSize, 0);
  for (size_t i = 0; i < v.size(); ++i) {
    if (c.rangeFields) {
      uint64_t field = static_cast<uint64_t>(v[i]);
      std::memcpy(bytes.data() + 8 * i, &field, 8);
    } else {
      std::memcpy(bytes.data() + 8 * i, &v[i], 8);
    }
  }
  return bytes;
}

// Same values, NaN equal to NaN and -0 apart from +0: what was stored is what is read.
inline bool SameBits(const std::vector<double> &a, const std::vector<double> &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (a[i] != b[i] || std::signbit(a[i]) != std::signbit(b[i])) return false;
  }
  return true;
}

inline std::string Show(const std::vector<double> &v) {
  std::ostringstream out;
  out << "{";
  for (size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << v[i];
  out << "}";
  return out.str();
}

inline std::string EqualDeclaration(const ValueClass &c) {
  return std::string("Equal(other as ") + c.name + ") as boolean";
}

}  // namespace values

#endif  // TESTS_PLUGIN_VALUE_OBJECTS_H

// numbers.cpp: NSNumberToVariant, one table from type code to accessor and Variant maker.
#include "bridge/numbers.h"

#include <cstring>

#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/seam.h"

namespace {

// Reads the number with accessor (result type T) and makes the Variant with the host's maker.
template <class T, auto &Maker, class Hosted = T>
REALobject Convert(id number, SEL accessor) {
  return Maker(static_cast<Hosted>(zvk::msg<T>(number, accessor)));
}

REALobject ConvertBool(id number, SEL accessor) {
  return host::REALNewVariantBoolean(zvk::msg<BOOL>(number, accessor) != NO ? 1 : 0);
}

struct NumberRow {
  const char *code;      // the whole objCType string
  const char *typeName;  // traced on a match
  const char *accessor;
  REALobject (*convert)(id, SEL);
};

// In the order the codes are compared.
const NumberRow kNumberRows[] = {
    {"c", "BOOL", "boolValue", &ConvertBool},
    {"C", "unsigned char", "unsignedCharValue",
     &Convert<unsigned char, host::REALNewVariantInteger, RBInteger>},
    {"s", "short", "shortValue", &Convert<short, host::REALNewVariantInteger, RBInteger>},
    {"S", "unsigned short", "unsignedShortValue",
     &Convert<unsigned short, host::REALNewVariantInteger, RBInteger>},
    {"i", "int", "intValue", &Convert<int, host::REALNewVariantInteger, RBInteger>},
    {"I", "unsigned int", "unsignedIntValue",
     &Convert<unsigned int, host::REALNewVariantUInt32, uint32_t>},
    {"q", "long", "longValue", &Convert<long, host::REALNewVariantInteger, RBInteger>},
    {"Q", "unsigned long", "unsignedLongValue",
     &Convert<unsigned long, host::REALNewVariantUInt64, uint64_t>},
    {"f", "float", "floatValue", &Convert<float, host::REALNewVariantSingle>},
    {"d", "double", "doubleValue", &Convert<double, host::REALNewVariantDouble>},
};
constexpr size_t kRowCount = sizeof kNumberRows / sizeof kNumberRows[0];

// The accessors' selectors, made once; the last one is doubleValue, which the codes outside the
// table use too.
const SEL *AccessorSelectors() {
  static const SEL *selectors = [] {
    static SEL made[kRowCount];
    for (size_t i = 0; i < kRowCount; ++i) made[i] = sel_registerName(kNumberRows[i].accessor);
    return made;
  }();
  return selectors;
}

}  // namespace

REALobject NSNumberToVariant(id number) {
  if (!number) return nullptr;
  static SEL objCType = sel_registerName("objCType");
  const char *code = zvk::msg<const char *>(number, objCType);
  if (DebuggingEnabled) LogMessageX("%s%s %s", kDebugPrefix, "objCType", code ? code : "");
  const SEL *accessors = AccessorSelectors();
  if (code) {
    for (size_t i = 0; i < kRowCount; ++i) {
      const NumberRow &row = kNumberRows[i];
      if (std::strcmp(code, row.code) != 0) continue;
      if (DebuggingEnabled) {
        LogMessageX("%s%s %s", kDebugPrefix, "Match", code);
        LogMessageX("%s%s %s", kDebugPrefix, "using", row.typeName);
      }
      return row.convert(number, accessors[i]);
    }
  }
  return Convert<double, host::REALNewVariantDouble>(number, accessors[kRowCount - 1]);
}

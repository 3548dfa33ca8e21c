// A minimal plugin library for the host's loading tests: one class with a counter and one global
// method, registered through the resolver only (it links nothing of the host).
#include <cstring>

#include "rb_abi.h"

namespace {

// The counter is the first 8 of the 16 data bytes asked for in makeClass, addressed at a fixed
// offset of 48 from the object. LoadingTest expects forSystemUse to be 48 as well; a different
// offset there would make Bump and Count touch bytes that are not the class's own data.
void bump(REALobject self) {
  int64_t *count = reinterpret_cast<int64_t *>(reinterpret_cast<char *>(self) + 48);
  ++*count;
}
int64_t count(REALobject self) {
  int64_t value;
  std::memcpy(&value, reinterpret_cast<char *>(self) + 48, sizeof value);
  return value;
}
int64_t square(int64_t x) {
  return x * x;
}

REALmethodDefinition gMethods[] = {
    {reinterpret_cast<void *>(&bump), nullptr, "Bump()", 4, 0, 0, nullptr},
    {reinterpret_cast<void *>(&count), nullptr, "Count() as Integer", 4, 0, 0, nullptr},
};
REALmethodDefinition gSquare = {reinterpret_cast<void *>(&square),
                                nullptr,
                                "FakeSquare(x as Integer) as Integer",
                                4,
                                0,
                                0,
                                nullptr};

REALclassDefinition makeClass() {
  REALclassDefinition d{};
  d.version = 12;
  d.name = "FakeCounter";
  d.dataSize = 16;
  d.methods = gMethods;
  // Must equal the number of rows in gMethods.
  d.methodCount = 2;
  return d;
}
// Filled by a dynamic initialiser, which dlopen runs before it returns, so the record is complete
// when REALPluginMain is called.
REALclassDefinition gCounter = makeClass();

}  // namespace

extern "C" __attribute__((visibility("default"))) void REALPluginMain(REALresolver resolver) {
  // The version call is skipped when the resolver answers null.
  if (auto version = reinterpret_cast<RegisterPluginVersionFn>(resolver("RegisterPluginVersion")))
    version(12);
  reinterpret_cast<void (*)(REALclassDefinition *)>(resolver("PluginRegisterClass"))(&gCounter);
  reinterpret_cast<void (*)(REALmethodDefinition *)>(resolver("PluginRegisterMethod"))(&gSquare);
}

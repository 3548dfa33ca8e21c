// variant_services.cpp: the class methods of the category VariantZVK on NSDictionary, through
// which the other plugin parts of the family reach this library's converters. Each traces its
// full name and hands its argument to the converter unchanged; the result is the converter's,
// owned as the converter says (host objects by the caller). They do not run CocoaInit: a part
// that converts before any class of this library was used converts without the registry.
#include "bridge/arrays.h"
#include "bridge/cocoa_to_variant.h"
#include "bridge/dictionaries.h"
#include "bridge/numbers.h"
#include "bridge/variants.h"
#include "plugin/diagnostics.h"
#include "registry/services.h"

namespace {

// Each service traces its full method name with its first argument.
void TraceService(const char *name, const void *argument) {
  if (DebuggingEnabled) LogMessageX("%s%s %p", kDebugPrefix, name, argument);
}

}  // namespace

REALobject ZVK_NSNumberToVariant(id, SEL, id number) {
  TraceService("+[NSDictionary(VariantZVK) ZVK_NSNumberToVariant:]", number);
  return NSNumberToVariant(number);
}

id ZVK_GetVariantAsNSObject(id, SEL, REALobject value) {
  TraceService("+[NSDictionary(VariantZVK) ZVK_GetVariantAsNSObject:]", value);
  return GetVariantAsNSObject(value);
}

id ZVK_CreateVariantArray(id, SEL, REALarray array, BOOL returnNilOnZeroCount) {
  TraceService("+[NSDictionary(VariantZVK) ZVK_CreateVariantArray:ReturnNilOnZeroCount:]", array);
  return CreateVariantArray(array, returnNilOnZeroCount != NO);
}

REALobject ZVK_NewVariantFromNSObject(id, SEL, id object) {
  TraceService("+[NSDictionary(VariantZVK) ZVK_NewVariantFromNSObject:]", object);
  return NewVariantFromNSObject(object);
}

REALobject ZVK_NSDictionaryRB(id, SEL, id dictionary) {
  TraceService("+[NSDictionary(VariantZVK) ZVK_NSDictionaryRB:]", dictionary);
  return NSDictionaryRB(dictionary);
}

id ZVK_NewNSDictionary(id, SEL, REALobject dictionary) {
  TraceService("+[NSDictionary(VariantZVK) ZVK_NewNSDictionary:]", dictionary);
  return NewNSDictionary(dictionary);
}

void ZVK_FillVariantArray(id, SEL, REALarray array, id collection) {
  TraceService("+[NSDictionary(VariantZVK) ZVK_FillVariantArray:toArray:]", array);
  FillVariantArray(array, collection);
}

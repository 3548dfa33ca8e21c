// variant_services.cpp: the class methods of the category VariantZVK on NSDictionary, through
// which the other plugin parts of the family reach this library's converters. Each traces its
// full name and hands its argument to the converter unchanged; the result is the converter's,
// owned as the converter says (host objects by the caller). They do not run CocoaInit: a part
// that converts before any class of this library was used converts without the registry.
#include "bridge/cocoa_to_variant.h"
#include "bridge/numbers.h"
#include "plugin/diagnostics.h"
#include "registry/services.h"

REALobject ZVK_NSNumberToVariant(id, SEL, id number) {
  if (DebuggingEnabled)
    LogMessageX("%s%s %p", kDebugPrefix, "+[NSDictionary(VariantZVK) ZVK_NSNumberToVariant:]",
                number);
  return NSNumberToVariant(number);
}

REALobject ZVK_NewVariantFromNSObject(id, SEL, id object) {
  if (DebuggingEnabled)
    LogMessageX("%s%s %p", kDebugPrefix, "+[NSDictionary(VariantZVK) ZVK_NewVariantFromNSObject:]",
                object);
  return NewVariantFromNSObject(object);
}

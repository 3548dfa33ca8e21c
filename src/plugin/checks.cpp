// checks.cpp: the definition checks and the adaptation of definitions to the running host.
#include "plugin/checks.h"

#include <strings.h>

#include <cstring>

#include "plugin/diagnostics.h"
#include "plugin/host_api.h"

namespace {

// A table and its count are wrong when the count is above the limit, or when exactly one of
// "count is not zero" and "table is not nil" holds.
constexpr int64_t kCountLimit = 1000;
// Class constants get a higher limit than the other tables. A count of 5000 is reported as wrong
// but, being below kCountOutOfRange, its entries are still examined one by one.
constexpr int64_t kConstantCountLimit = 4000;
// From this count on a member table is not examined at all: the count is garbage.
constexpr int64_t kCountOutOfRange = 10001;

// The record version of the library's own definitions.
constexpr uint32_t kDefinitionVersion = 15;

// A member is console-safe when its flags word masked with kConsoleMask equals kConsoleSafe.
constexpr uint32_t kConsoleSafe = 0x4;
// The mask is 0x4|0x8|0x100|0x200|0x400, so a console-safe member has 0x4 set and the other four
// clear. Bits outside the mask don't matter: 0x84 and 0x6 pass, 0x0C does not.
constexpr uint32_t kConsoleMask = 0x70C;
// A class flags word of exactly this value marks an iOS-only class.
constexpr uint32_t kIOSOnlyClass = 0x400;

// The group bits of a member's flags word; a module gives members without one the default.
constexpr uint32_t kGroupBits = 0x10 | 0x20 | 0x40 | 0x80;
// Added only when all four group bits are clear: 0x4 becomes 0x44, while 0x84 keeps its 0x80.
constexpr uint32_t kDefaultGroup = 0x40;

// Host versions at which the flag rules change: hosts before kConsoleBitsHost get the
// combination 0x8|0x100|0x200 rewritten, hosts from kConsoleSafeHost on get 0x4 for 0x40000.
constexpr double kConsoleBitsHost = 2020.02;
// This bound lies below kConsoleBitsHost, so for hosts from 2010.029 up to 2020.02 both rules of
// FixFlagsWord apply.
constexpr double kConsoleSafeHost = 2010.029;

template <typename Count>
bool WrongCount(const void *table, Count count, Count limit) {
  // An empty member list is right only as the pair of zero count and nil table; a table with a
  // zero count is as wrong as a count without a table.
  return count > limit || (count != 0 && table == nullptr) || (count == 0 && table != nullptr);
}

// Counts and indexes go into the messages as plain ints, as the host's own messages print them.
int AsInt(int64_t value) {
  // The narrowing affects only the printed number. The limits are tested on the full 64-bit count
  // before it gets here, and %d needs an int in a variadic call.
  return static_cast<int>(value);
}
// Class records count in signed and module records in unsigned 64-bit values; the overload lets
// the shared templates print either.
int AsInt(uint64_t value) {
  return static_cast<int>(value);
}

bool IsConsoleSafe(uint32_t flags) {
  return (flags & kConsoleMask) == kConsoleSafe;
}

// The standard accessor is a marker value compared by address, which tells a property the host
// reads straight from the instance data from one with its own function.
bool IsStandardAccessor(const void *accessor) {
  return accessor == kREALstandardAccessor;
}

// Step 3 of the attribute check: every attribute needs a name and a value.
void CheckEachAttribute(const char *ownerName, const char *item, const REALattribute *table,
                        int64_t count) {
  // The two tests are independent, so an entry lacking both name and value gets two lines.
  for (int64_t i = 0; i < count; ++i) {
    if (!table[i].name)
      LogMessageX("Error: %s.%s has an attribute without name! Index: %d", ownerName, item,
                  AsInt(i));
    if (!table[i].value)
      LogMessageX("Error: %s.%s has an attribute without value! Name: %s Index: %d", ownerName,
                  item, table[i].name, AsInt(i));
  }
}

// The attribute check of one member; countLine(count) writes the member kind's own line for a
// table and count that break the count rule.
template <typename CountLine>
void CheckAttributes(const char *ownerName, const char *item, const REALattribute *table,
                     int64_t count, CountLine &&countLine) {
  // The count line and the out-of-range line are separate steps: 1500 attributes give the first
  // line and are still examined, 20000 give both lines and the walk is skipped.
  if (WrongCount(table, count, kCountLimit)) {
    countLine(count);
    if (count >= kCountOutOfRange) {
      LogMessageX("Error: attribute count out of range for %s.%s: %d.", ownerName, item,
                  AsInt(count));
      return;
    }
  }
  // A nil table with a count has already been reported through countLine, and one with count 0 is
  // simply a member without attributes.
  if (!table) return;
  CheckEachAttribute(ownerName, item, table, count);
}

// One row of the count checks of a class or module record.
template <typename Count>
struct CountCheck {
  const void *table;
  Count count;
  // The limit has the type of the count, so WrongCount never compares signed with unsigned values.
  Count limit;
  const char *message;  // "...%s...%d": the owner's name and the count
};

// N comes from the array itself, so a new row in a caller's list is checked without a count to
// keep in step. A broken row is only logged; the rows after it are still tested.
template <typename Count, size_t N>
void CheckCounts(const char *ownerName, const CountCheck<Count> (&rows)[N]) {
  for (const CountCheck<Count> &row : rows)
    if (WrongCount(row.table, row.count, row.limit))
      LogMessageX(row.message, ownerName, AsInt(row.count));
}

void CheckEvents(const char *className, const REALevent *table, int64_t count) {
  if (count >= kCountOutOfRange) {
    LogMessageX("Error: event count out of range for %s: %d.", className, AsInt(count));
    return;
  }
  // Silent on purpose of the flow: CheckCounts has already logged a nil table whose count is not
  // zero.
  if (!table) return;
  for (int64_t i = 0; i < count; ++i) {
    const REALevent &event = table[i];
    if (!event.declaration)
      LogMessageX("Error: The event %s.%d has nil declaration.", className, AsInt(i));
    // A missing declaration does not end the examination of the event; its attributes are checked
    // as well.
    CheckAttributes(className, event.declaration, event.attributes, event.attributeCount,
                    [&](int64_t n) {
                      LogMessageX("Error: The event %s.%s has the wrong attributeCount value: %d",
                                  className, event.declaration, AsInt(n));
                    });
  }
}

// Console-safe members of a console-unsafe owner contradict their owner: one line each.
void LogConsoleSafeMethods(const char *kind, const char *ownerName,
                           const REALmethodDefinition *table, int64_t count) {
  // Reads the flags as the definition declares them, because it runs before FixFlags. A member
  // with 0x308 is therefore not listed, even where an old host later receives it as 0x4.
  if (!table) return;
  for (int64_t i = 0; i < count; ++i)
    if (IsConsoleSafe(table[i].mFlags))
      LogMessageX("%s%s %s, %s", kDebugPrefix, kind, ownerName, table[i].declaration);
}

void LogConsoleSafeProperties(const char *kind, const char *ownerName, const REALproperty *table,
                              int64_t count, bool shared) {
  // Shares the rule of LogConsoleSafeMethods but reads the field called flags; the parameter
  // shared tells which of a class's two property tables this is.
  if (!table) return;
  for (int64_t i = 0; i < count; ++i) {
    const REALproperty &property = table[i];
    // The hidden Debugging switch is console-safe on purpose, in every class that shares it.
    if (shared && property.name && std::strcmp(property.name, "Debugging") == 0) continue;
    if (IsConsoleSafe(property.flags))
      LogMessageX("%s%s %s, %s", kDebugPrefix, kind, ownerName, property.name);
  }
}

// A standard accessor reads or writes 4 bytes or more at the offset: they must lie inside the
// instance data.
void CheckOffsets(const REALclassDefinition &definition) {
  if (!definition.properties) return;
  for (int64_t i = 0; i < definition.propertyCount; ++i) {
    const REALproperty &property = definition.properties[i];
    // Only a standard accessor makes param an offset. A property whose getter and setter are both
    // its own functions may use param for anything, so it is not measured.
    if (!IsStandardAccessor(property.getter) && !IsStandardAccessor(property.setter)) continue;
    const int32_t offset = static_cast<int32_t>(property.param);
    // The sum is made in 64 bits so that an offset near the 32-bit maximum cannot overflow. With 8
    // bytes of data, offset 4 ends at 8 and passes; offset 8 ends at 12 and is logged.
    if (int64_t{offset} + 4 > definition.dataSize)
      LogMessageX("Error: Offset for variable too big: %s.%s %d %d", definition.name, property.name,
                  offset, AsInt(definition.dataSize));
  }
}

// Instance data sizes go to the host as multiples of 16.
int64_t RoundDataSize(int64_t size) {
  // The remainder takes the sign of size in C++, so adding 16 and reducing again keeps rest within
  // 0 to 15. A size of 8 gives rest 8 and becomes 16, 20 gives rest 4 and becomes 32, and 0 stays
  // 0.
  const int64_t rest = ((size % 16) + 16) % 16;
  return rest == 0 ? size : size + (16 - rest);
}

// The pointer to member lets one loop serve methods, properties and enums, although their flags
// fields have different names.
template <typename Record>
void AddDefaultGroup(Record *table, uint64_t count, uint32_t Record::*flags, const char *nilError) {
  if (!table) {
    if (count != 0) LogMessageX("%s%s", kDebugPrefix, nilError);
    return;
  }
  for (uint64_t i = 0; i < count; ++i)
    if ((table[i].*flags & kGroupBits) == 0) table[i].*flags |= kDefaultGroup;
}

}  // namespace

// Returns the flags word to hand to the running host. Applying it twice gives the same result as
// once, since each rule removes the bits that trigger it.
uint32_t FixFlagsWord(uint32_t flags) {
  const double v = rbversion_rbversion;
  // Rule 1: hosts before 2020.02 get the combination 0x8|0x100|0x200 as plain console-safe.
  if (v < kConsoleBitsHost && (flags & 0x708) == 0x308) {
    // The test ignores 0x4 but not 0x400: 0x308 and 0x30C both end as 0x4, while 0x708 is left
    // alone. Bits outside 0x30C survive, so 0x348 becomes 0x44.
    flags &= ~uint32_t{0x30C};
    flags |= kConsoleSafe;
  }
  // Rule 2: 0x40000 never reaches the host; from 2010.029 on it is handed on as 0x4.
  if (flags & 0x40000) {
    // The bit is cleared before the version is looked at, so hosts older than 2010.029 lose it
    // without getting 0x4 in exchange.
    flags &= ~uint32_t{0x40000};
    if (v >= kConsoleSafeHost) flags |= kConsoleSafe;
  }
  return flags;
}

// Rewrites the table in place, so the definitions must be writable. Zero and negative counts and a
// nil table leave everything as it is.
void FixFlags(REALmethodDefinition *table, int64_t count) {
  if (count < 1 || !table) return;
  for (int64_t i = 0; i < count; ++i) table[i].mFlags = FixFlagsWord(table[i].mFlags);
}

// The same rewriting for property tables, which keep the word in flags instead of mFlags.
void FixFlags(REALproperty *table, int64_t count) {
  if (count < 1 || !table) return;
  for (int64_t i = 0; i < count; ++i) table[i].flags = FixFlagsWord(table[i].flags);
}

// Serves instance methods, shared methods and module methods alike; the messages carry only the
// owner's name, so they don't tell which table a method is in.
void CheckMethods(const char *ownerName, const REALmethodDefinition *table, int64_t count) {
  if (count >= kCountOutOfRange) {
    LogMessageX("Error: method count out of range for %s: %d.", ownerName, AsInt(count));
    return;
  }
  // A table with count 0 is not reported here; the count checks of the owner's record do that.
  if (count == 0) return;
  if (!table) {
    // Every promised method is reported, so a nil table with count 3 gives three lines, for the
    // indexes 0 to 2.
    for (int64_t i = 0; i < count; ++i)
      LogMessageX("Error: method %s.%d is NULL.", ownerName, AsInt(i));
    return;
  }
  for (int64_t i = 0; i < count; ++i) {
    const REALmethodDefinition &method = table[i];
    if (!method.declaration)
      LogMessageX("Error: The method %s.%d has nil declaration.", ownerName, AsInt(i));
    if (!method.function)
      LogMessageX("Error: The method %s.%s has nil function.", ownerName, method.declaration);
    CheckAttributes(ownerName, method.declaration, method.attributes, method.attributeCount,
                    [&](int64_t n) {
                      LogMessageX("Error: The method %s.%s has the wrong attributeCount value: %d",
                                  ownerName, method.declaration, AsInt(n));
                    });
  }
}

// Logs what is wrong with each property and changes nothing. One property can give several lines,
// as no finding ends its examination.
void CheckProperties(const char *ownerName, const REALproperty *table, int64_t count) {
  if (count >= kCountOutOfRange) {
    LogMessageX("Error: property count out of range for %s: %d.", ownerName, AsInt(count));
    return;
  }
  if (count == 0 || !table) return;
  for (int64_t i = 0; i < count; ++i) {
    const REALproperty &property = table[i];
    const char *name = property.name;
    if (!name) LogMessageX("Error: The property %s.%d has nil name.", ownerName, AsInt(i));
    // Only the getter is required. A nil setter passes without a line, as in a read-only property
    // such as key of NSSortDescriptorZVK.
    if (!property.getter) LogMessageX("Error: The property %s.%s has nil getter.", ownerName, name);

    const bool standardGetter = IsStandardAccessor(property.getter);
    const bool standardSetter = IsStandardAccessor(property.setter);
    if (!property.type) {
      LogMessageX("Error: The property %s.%d has nil type.", ownerName, AsInt(i));
    } else if (strcasecmp(property.type, "double") == 0) {
      // A double does not fit the 4 bytes a standard accessor moves: it needs the plugin's own.
      if (standardGetter)
        LogMessageX("Error: The property %s.%s needs custom getter.", ownerName, name);
      if (standardSetter)
        LogMessageX("Error: The property %s.%s needs custom setter.", ownerName, name);
    } else {
      // Here param matters only as the offset of a standard accessor, which must be a multiple of
      // 4: 8 passes, 6 leaves 2 and is logged. With both accessors standard, the line comes twice.
      const int32_t offset = static_cast<int32_t>(property.param);
      if (standardGetter && offset % 4 != 0)
        LogMessageX("Error: The property %s.%s has unaligned offset %d.", ownerName, name, offset);
      if (standardSetter && offset % 4 != 0)
        LogMessageX("Error: The property %s.%s has unaligned offset %d.", ownerName, name, offset);
    }

    if (property.editor) LogMessageX("Error: The property %s.%s has editor.", ownerName, name);
    // The enum entries follow the same count rule as the member tables, but only their number is
    // checked, not their content.
    if (WrongCount(property.enumEntries, property.enumCount, kCountLimit))
      LogMessageX("Error: The property %s.%s has wrong enumCount: %d", ownerName, name,
                  AsInt(property.enumCount));
    CheckAttributes(ownerName, name, property.attributes, property.attributeCount, [&](int64_t n) {
      LogMessageX("Error: The property %s.%s has attributes: %d", ownerName, name, AsInt(n));
    });
  }
}

// Works like CheckMethods: it gives up from kCountOutOfRange on, and reports each index when the
// table is nil.
void CheckConstants(const char *ownerName, const REALconstant *table, int64_t count) {
  if (count >= kCountOutOfRange) {
    LogMessageX("Error: constant count out of range for %s: %d.", ownerName, AsInt(count));
    return;
  }
  if (count == 0) return;
  if (!table) {
    for (int64_t i = 0; i < count; ++i)
      LogMessageX("Error: Constant %s.%d is NULL.", ownerName, AsInt(i));
    return;
  }
  for (int64_t i = 0; i < count; ++i) {
    const REALconstant &constant = table[i];
    if (!constant.declaration)
      LogMessageX("Error: The constant %s.%d has nil declaration.", ownerName, AsInt(i));
    CheckAttributes(ownerName, constant.declaration, constant.attributes, constant.attributeCount,
                    [&](int64_t n) {
                      LogMessageX(
                          "Error: The constant %s.%s has the wrong attributeCount value: %d",
                          ownerName, constant.declaration, AsInt(n));
                    });
  }
}

void CheckDelegates(const char *ownerName, const REALdelegate *table, int64_t count) {
  if (count >= kCountOutOfRange) {
    LogMessageX("Error: delegate count out of range for %s: %d.", ownerName, AsInt(count));
    return;
  }
  if (count == 0 || !table) return;
  for (int64_t i = 0; i < count; ++i) {
    const REALdelegate &delegate = table[i];
    if (!delegate.declaration)
      LogMessageX("Error: The delegate %s.%d has nil declaration.", ownerName, AsInt(i));
    // Only a warning, unlike the missing declaration: the delegate is complete, but its flags word
    // is empty.
    if (delegate.flags == 0)
      LogMessageX("Warning: The delegate %s.%s has 0 for flags.", ownerName, delegate.declaration);
    CheckAttributes(ownerName, delegate.declaration, delegate.attributes, delegate.attributeCount,
                    [&](int64_t n) {
                      LogMessageX(
                          "Error: The delegate %s.%s has the wrong attributeCount value: %d",
                          ownerName, delegate.declaration, AsInt(n));
                    });
  }
}

// Checks a class record, adapts it to the running host and registers it. Findings are only logged
// and do not hold back registration; only a nil gpartname does. The record is changed in place and
// its pointer goes to the host, so the checks that judge the declared values must come before the
// changes at the end.
void MyREALRegisterClass(REALclassDefinition *definition) {
  REALclassDefinition &d = *definition;
  const char *name = d.name;
  // This return comes before any change, so the record stays as declared and the class remains
  // unregistered.
  if (!gpartname) {
    LogMessageX("Error: gpartname is nil!? %s", name);
    return;
  }
  // Compares the version written in the table, so it has to run before the version is replaced by
  // the host's below.
  if (d.version != kDefinitionVersion)
    LogMessageX("Error: The class %s has the wrong kCurrentREALControlVersion: %d vs. %d", name,
                static_cast<int>(d.version), static_cast<int>(kDefinitionVersion));
  if (!name) LogMessageX("Error: A class without name.");
  if (d.forSystemUse != 0)
    LogMessageX("Error: The class %s has the wrong forSystemUse value: %d", name,
                static_cast<int>(d.forSystemUse));

  const CountCheck<int64_t> counts[] = {
      {d.properties, d.propertyCount, kCountLimit,
       "Error: The class %s has the wrong propertyCount value: %d"},
      {d.methods, d.methodCount, kCountLimit,
       "Error: The class %s has the wrong methodCount value: %d"},
      {d.events, d.eventCount, kCountLimit,
       "Error: The class %s has the wrong eventCount value: %d"},
      {d.eventInstances, d.eventInstanceCount, kCountLimit,
       "Error: The class %s has the wrong eventInstanceCount value: %d"},
      {d.constants, d.constantCount, kConstantCountLimit,
       "Error: The class %s has the wrong constantCount value: %d"},
      {d.sharedProperties, d.sharedPropertyCount, kCountLimit,
       "Error: The class %s has the wrong sharedPropertyCounttionCount value: %d"},
      {d.sharedMethods, d.sharedMethodCount, kCountLimit,
       "Error: The class %s has the wrong sharedMethodCount value: %d"},
      {d.attributes, d.attributeCount, kCountLimit,
       "Error: The class %s has the wrong attributeCount value: %d"},
      {d.delegates, d.delegateCount, kCountLimit,
       "Error: The class %s has the wrong delegateCount value: %d"},
      {d.enums, d.enumCount, kCountLimit, "Error: The class %s has the wrong enumCount value: %d"},
      {d.attributes, d.attributeCount, kCountLimit,
       "Error: The class extension %s has wrong attributes: %d"},
  };
  // For event instances and enums this is the only examination; the other tables are also walked
  // entry by entry below.
  CheckCounts(name, counts);

  // A subclass of one of the family's classes is expected to live on its superclass's data.
  if (d.superName && d.dataSize != 0 && std::strstr(d.superName, "ZVK"))
    LogMessageX("Warning: The subclass %s of %s has data size: %d", name, d.superName,
                AsInt(d.dataSize));
  // The flags word must equal 0x400 exactly; a class with 0x404 is not meant. The class is still
  // registered after the warning.
  if (rbversion_rbversion < kConsoleBitsHost && d.mFlags == kIOSOnlyClass)
    LogMessageX("Warning: iOS only class registered for old Xojo: %s", name);

  // The count rule was already applied with the other counts, so only the out-of-range guard and
  // the walk remain here. The owner is empty, so messages name the class as ".Name".
  if (d.attributeCount >= kCountOutOfRange)
    LogMessageX("Error: attribute count out of range for %s.%s: %d.", "", name,
                AsInt(d.attributeCount));
  else if (d.attributes)
    CheckEachAttribute("", name, d.attributes, d.attributeCount);

  // Each of these calls tests its own count, so a garbage count in one table does not keep the
  // others from being examined.
  CheckMethods(name, d.methods, d.methodCount);
  CheckProperties(name, d.properties, d.propertyCount);
  CheckConstants(name, d.constants, d.constantCount);
  CheckEvents(name, d.events, d.eventCount);
  CheckDelegates(name, d.delegates, d.delegateCount);
  CheckMethods(name, d.sharedMethods, d.sharedMethodCount);
  CheckProperties(name, d.sharedProperties, d.sharedPropertyCount);

  // True when the class has any flag besides 0x4. Classes with 0 or exactly 0x4, such as
  // NSSortDescriptorZVK, skip the listing.
  if ((d.mFlags & ~kConsoleSafe) != 0) {
    LogConsoleSafeMethods("Console-safe method in console-unsafe class: ", name, d.methods,
                          d.methodCount);
    LogConsoleSafeMethods("Console-safe shared method in console-unsafe class: ", name,
                          d.sharedMethods, d.sharedMethodCount);
    LogConsoleSafeProperties("Console-safe property in console-unsafe class: ", name, d.properties,
                             d.propertyCount, false);
    LogConsoleSafeProperties("Console-safe shared property in console-unsafe class: ", name,
                             d.sharedProperties, d.sharedPropertyCount, true);
  }

  // Has to see the declared size. After rounding, 8 bytes of data would count as 16 and a 4-byte
  // value at offset 8 would pass unnoticed.
  CheckOffsets(d);

  // From here on the record is rewritten for the host. Done earlier, this would make the
  // console-safe listing judge the adapted flags instead of the declared ones.
  d.mFlags = FixFlagsWord(d.mFlags);
  FixFlags(d.methods, d.methodCount);
  FixFlags(d.sharedMethods, d.sharedMethodCount);
  FixFlags(d.properties, d.propertyCount);
  FixFlags(d.sharedProperties, d.sharedPropertyCount);

  d.dataSize = RoundDataSize(d.dataSize);
  // The record now claims the version held in CurrentREALControlVersion instead of 15.
  d.version = CurrentREALControlVersion;
  // Comes last, when flags, size and version are all in their final form.
  host::REALRegisterClass(definition);
}

// Only logs, as the const record shows; FixModule makes the changes. Called after FixModule, it
// would judge the rewritten member flags rather than the declared ones.
void CheckModule(const REALmoduleDefinition *module) {
  const REALmoduleDefinition &m = *module;
  const char *name = m.name;
  if (!name) LogMessageX("Error: A module without name.");

  // Module counts are unsigned, so a count of -1 arrives as a huge number and breaks the limit,
  // with or without a table.
  const CountCheck<uint64_t> counts[] = {
      {m.properties, m.propertyCount, kCountLimit,
       "Error: The module %s has the wrong propertyCount value: %d"},
      {m.methods, m.methodCount, kCountLimit,
       "Error: The module %s has the wrong methodCount value: %d"},
      {m.structures, m.structureCount, kCountLimit,
       "Error: The module %s has the wrong structureCount value: %d"},
      {m.enums, m.enumCount, kCountLimit, "Error: The module %s has the wrong enumCount value: %d"},
      {m.attributes, m.attributeCount, kCountLimit,
       "Error: The module %s has the wrong attributeCount value: %d"},
      {m.delegates, m.delegateCount, kCountLimit,
       "Error: The module %s has the wrong delegateCount value: %d"},
  };
  CheckCounts(name, counts);

  // The member checks take signed counts. A huge unsigned count that turns negative in the cast
  // has been logged above, and the loops then run zero times.
  CheckMethods(name, m.methods, static_cast<int64_t>(m.methodCount));
  CheckProperties(name, m.properties, static_cast<int64_t>(m.propertyCount));
  CheckConstants(name, m.constants, static_cast<int64_t>(m.constantCount));
  CheckDelegates(name, m.delegates, static_cast<int64_t>(m.delegateCount));

  if ((m.flags & ~kConsoleSafe) != 0) {
    LogConsoleSafeMethods("Console-safe method in console-unsafe module: ", name, m.methods,
                          static_cast<int64_t>(m.methodCount));
    // The last argument is false because modules have no shared table, so a property named
    // Debugging is listed here like any other.
    LogConsoleSafeProperties("Console-safe property in console-unsafe module: ", name, m.properties,
                             static_cast<int64_t>(m.propertyCount), false);
  }
}

// Prepares a module record in place but does not register it. Group bits and the bits FixFlagsWord
// handles don't overlap, so a method with 0x308 becomes 0x348 and then, for a host before 2020.02,
// 0x44.
void FixModule(REALmoduleDefinition *module) {
  REALmoduleDefinition &m = *module;
  AddDefaultGroup(m.methods, m.methodCount, &REALmethodDefinition::mFlags,
                  "Error: method array is nil while count is not zero!");
  AddDefaultGroup(m.properties, m.propertyCount, &REALproperty::flags,
                  "Error: property array is nil while count is not zero!");
  // Enums get only the default group; their flags do not pass through FixFlags.
  AddDefaultGroup(m.enums, m.enumCount, &REALenum::flags,
                  "Error: enum array is nil while count is not zero!");

  FixFlags(m.methods, static_cast<int64_t>(m.methodCount));
  FixFlags(m.properties, static_cast<int64_t>(m.propertyCount));

  // Only an empty word is replaced. Any other module flags stay as declared, whereas a class has
  // its own word adapted by FixFlagsWord.
  if (m.flags == 0) m.flags = kConsoleSafe;
  m.version = CurrentREALControlVersion;
}

// Checks a single method that has no owning class or module and only logs. The pointer must not be
// nil, as it is read at once.
void CheckGlobalMethod(const REALmethodDefinition *method) {
  const char *declaration = method->declaration;
  if (!declaration) LogMessageX("Error: A method without declaration.");
  if (!method->function) LogMessageX("Error: The method %s has no function.", declaration);
  // With an empty owner name, the shared attribute messages show the method as ".declaration".
  CheckAttributes("", declaration, method->attributes, method->attributeCount, [&](int64_t n) {
    LogMessageX("Error: The method %s has the wrong attributeCount value: %d", declaration,
                AsInt(n));
  });
}

// catalog.cpp: reading the registered records into the catalog.
#include "script/catalog.h"

#include <cctype>

#include "script/lexer.h"

namespace qh::script {
namespace {

// Host classes the script knows by name, with their properties as the host defines them. A row
// is used only when the host answers the class's name.
struct HostClassRow {
  // Used both to ask the host for the class and, in lower case, as the key in the catalog.
  const char *name;
  // nullptr for a class without a base; the entry's superName then stays empty and no link is
  // made.
  const char *superName;
  std::vector<std::pair<const char *, const char *>> properties;  // name, type
  // Copied unchanged into the class entry; the names refer to properties that may be declared on
  // the base, as Message is for the exceptions.
  std::vector<std::string> constructorProperties;
};

const std::vector<HostClassRow> &hostClassRows() {
  // Built on the first call and kept for the rest of the run, so the reference and the name
  // pointers handed out stay valid. The order of rows does not matter for inheritance, because
  // load links the bases after all classes are in.
  static const std::vector<HostClassRow> rows = {
      {"RuntimeException",
       nullptr,
       {{"Message", "String"}, {"Reason", "String"}, {"ErrorNumber", "Integer"}},
       {"Message", "ErrorNumber"}},
      {"NilObjectException", "RuntimeException", {}, {"Message", "ErrorNumber"}},
      {"OutOfBoundsException", "RuntimeException", {}, {"Message", "ErrorNumber"}},
      {"UnsupportedOperationException", "RuntimeException", {}, {"Message", "ErrorNumber"}},
      {"OutOfMemoryException", "RuntimeException", {}, {"Message", "ErrorNumber"}},
      {"TypeMismatchException", "RuntimeException", {}, {"Message", "ErrorNumber"}},
      {"InvalidArgumentException", "RuntimeException", {}, {"Message", "ErrorNumber"}},
      // Its members are the script's own (memory_block.cpp) over the host's block.
      {"MemoryBlock", nullptr, {}, {}},
      {"Date",
       nullptr,
       {{"Year", "Integer"},
        {"Month", "Integer"},
        {"Day", "Integer"},
        {"Hour", "Integer"},
        {"Minute", "Integer"},
        {"Second", "Integer"},
        {"DayOfWeek", "Integer"},
        {"DayOfYear", "Integer"},
        {"TotalSeconds", "Double"},
        {"GMTOffset", "Double"},
        {"SQLDate", "String"},
        {"SQLDateTime", "String"}},
       {}},
      {"DateTime",
       nullptr,
       {{"Year", "Integer"},
        {"Month", "Integer"},
        {"Day", "Integer"},
        {"Hour", "Integer"},
        {"Minute", "Integer"},
        {"Second", "Integer"},
        {"Nanosecond", "Integer"},
        {"DayOfWeek", "Integer"},
        {"DayOfYear", "Integer"},
        {"SecondsFrom1970", "Double"},
        {"TimeZone", "TimeZone"},
        {"SQLDate", "String"},
        {"SQLDateTime", "String"}},
       {}},
      {"TimeZone",
       nullptr,
       {{"Identifier", "String"},
        {"Name", "String"},
        {"Abbreviation", "String"},
        {"SecondsFromGMT", "Integer"}},
       {}},
      {"UnsupportedFormatException", "RuntimeException", {}, {"Message", "ErrorNumber"}},
      {"FolderItem",
       nullptr,
       {{"NativePath", "String"},
        {"URLPath", "String"},
        {"Name", "String"},
        {"Exists", "Boolean"},
        {"IsFolder", "Boolean"},
        {"Parent", "FolderItem"}},
       {}},
      // The boxes are subclasses of it; the script reads them through variant.cpp. Their own
      // names serve `IsA`, which tells the boxes of one type code apart (UInt64 and Int64).
      {"Variant", nullptr, {}, {}},
      {"_VariantString", "Variant", {}, {}},
      {"_VariantBoolean", "Variant", {}, {}},
      {"_VariantInt64", "Variant", {}, {}},
      {"_VariantUInt32", "Variant", {}, {}},
      {"_VariantUInt64", "Variant", {}, {}},
      {"_VariantSingle", "Variant", {}, {}},
      {"_VariantDouble", "Variant", {}, {}},
      {"_VariantInt32", "Variant", {}, {}},
      {"_VariantCurrency", "Variant", {}, {}},
      {"_VariantColor", "Variant", {}, {}},
      {"_VariantPtr", "Variant", {}, {}},
      {"_VariantText", "Variant", {}, {}},
      {"Dictionary", nullptr, {{"KeyCount", "Integer"}, {"Count", "Integer"}}, {}},
      {"KeyNotFoundException", "RuntimeException", {}, {"Message", "ErrorNumber"}},
  };
  return rows;
}

// Methods of host classes that the host finds by declaration (REALLoadObjectMethod), called
// as a plugin's are: New runs the constructor among them.
const std::vector<std::pair<const char *, std::vector<const char *>>> &hostMethodRows() {
  // Each string is both the key given to the host's lookup and the text parsed for the signature,
  // so a change to its wording affects both. A declaration for which the host returns no function
  // is left out of the class.
  static const std::vector<std::pair<const char *, std::vector<const char *>>> rows = {
      {"Date",
       {"Constructor()",
        "Constructor(Year As Integer, Month As Integer, Day As Integer, Hour As Integer = 0, "
        "Minute As Integer = 0, Second As Integer = 0, GMTOffset As Double = 0)",
        "Operator_Convert() As String"}},
      {"DateTime",
       {"Constructor(secondsFrom1970 As Double, timeZone As TimeZone = Nil)",
        "Constructor(year As Integer, month As Integer, day As Integer, hour As Integer = 0, "
        "minute As Integer = 0, second As Integer = 0, nanosecond As Integer = 0, timeZone As "
        "TimeZone = Nil)",
        "Operator_Convert() As String"}},
      {"TimeZone",
       {"Constructor()", "Constructor(identifier As String)",
        "Constructor(secondsFromGMT As Integer)"}},
      {"FolderItem",
       {"Constructor(path As String, pathMode As Integer = 0)",
        "Child(name As String) As FolderItem", "TrueItem(Index As Integer) As FolderItem"}},
      {"Dictionary",
       {"Value(key As Variant, Assigns _value As Variant)", "Value(key As Variant) As Variant",
        "Lookup(key As Variant, defaultValue As Variant) As Variant",
        "Key(index As Integer) As Variant", "HasKey(key As Variant) As Boolean",
        "Remove(key As Variant)", "RemoveAll()", "Keys() As Variant()", "Values() As Variant()"}},
  };
  return rows;
}

// The functions behind those declarations, asked of one instance that is let go at once.
void readHostMethods(ClassEntry &c, const std::vector<const char *> &declarations) {
  // The host's functions are looked up by name at run time. If one of the three is absent, the
  // class keeps its properties but gets no methods.
  auto newInstance =
      reinterpret_cast<REALobject (*)(const char *)>(xhost::Host::resolve("PluginNewInstance"));
  auto loadMethod = reinterpret_cast<void *(*)(REALobject, const char *)>(
      xhost::Host::resolve("REALLoadObjectMethod"));
  auto unlock = reinterpret_cast<void (*)(REALobject)>(xhost::Host::resolve("REALUnlockObject"));
  if (!newInstance || !loadMethod || !unlock) return;
  // REALLoadObjectMethod needs an object to ask, hence the sample. The function pointers found
  // through it are kept in the members after the sample is gone.
  REALobject sample = newInstance(c.name.c_str());
  if (!sample) return;
  for (const char *declaration : declarations)
    if (void *function = loadMethod(sample, declaration))
      c.methods.push_back(readMember(declaration, function, c.name));
  // Gives back the reference from newInstance; without this each class read here would leave one
  // object behind.
  unlock(sample);
}

// Guards each table before it is indexed. A null table, a count of zero or less, or one above
// 10000 makes the whole table count as empty; it is not cut down to the first 10000 records.
template <class Record>
bool readable(const Record *table, int64_t count) {
  return table && count > 0 && count <= 10000;
}

// Records without a declaration are skipped, since the name and the types come from that text
// alone. Entries are appended in table order, so overloads keep the order in which they were
// registered.
void readMethods(std::vector<Member> &out, const REALmethodDefinition *table, int64_t count,
                 const std::string &owner) {
  if (!readable(table, count)) return;
  for (int64_t i = 0; i < count; ++i)
    if (table[i].declaration)
      out.push_back(readMember(table[i].declaration, table[i].function, owner));
}

void readProperties(std::vector<PropertyEntry> &out, const REALproperty *table, int64_t count,
                    const std::string &owner, PropertyScope scope) {
  if (!readable(table, count)) return;
  for (int64_t i = 0; i < count; ++i) {
    const REALproperty &p = table[i];
    // A property needs both texts: the name to be found by and the type to convert values with.
    if (!p.name || !p.type) continue;
    PropertyEntry e;
    e.scope = scope;
    e.name = p.name;
    e.type = typeFromName(p.type, false);
    // Access follows from which accessors are present: a getter without a setter makes the
    // property read-only, a setter alone write-only.
    e.readable = p.getter != nullptr;
    e.writable = p.setter != nullptr;
    e.owner = owner;
    out.push_back(std::move(e));
  }
}

// "kName = 5", "kName As Integer = 5" or "kName" with the value in the record's second field.
void readConstants(std::vector<ConstantEntry> &out, const REALconstant *table, int64_t count,
                   const std::string &owner) {
  if (!readable(table, count)) return;
  for (int64_t i = 0; i < count; ++i) {
    const REALconstant &c = table[i];
    if (!c.declaration) continue;
    ConstantEntry e;
    e.declaration = c.declaration;
    e.owner = owner;
    std::string text = c.declaration;
    // The first equals sign is the divider, so later ones stay part of the value: from k = "a=b"
    // the value text is everything after the first sign.
    size_t eq = text.find('=');
    // Without an equals sign eq is npos, and substr then takes the whole declaration.
    std::string head = text.substr(0, eq);
    size_t start = 0;
    while (start < head.size() && head[start] == ' ') ++start;
    size_t end = start;
    // The name ends at the first character that is not a letter, digit or underscore, so from
    // "kName As Integer = 5" only kName is kept. The cast is needed because isalnum is undefined
    // for negative char values.
    while (end < head.size() &&
           (std::isalnum(static_cast<unsigned char>(head[end])) || head[end] == '_'))
      ++end;
    e.name = head.substr(start, end - start);
    // A value in the declaration wins over the one in the record. The text is kept raw, with its
    // leading space: "kName = 5" gives " 5". With neither source it stays empty.
    if (eq != std::string::npos)
      e.valueText = text.substr(eq + 1);
    else if (c.defaultValue)
      e.valueText = c.defaultValue;
    out.push_back(std::move(e));
  }
}

}  // namespace

// Turns one declaration into a Member for methods, events and delegates alike. Events and
// delegates pass nullptr as function, because they describe a signature and have no code of their
// own to call.
Member readMember(const char *declaration, void *function, const std::string &owner) {
  Member m;
  try {
    m.sig = parseSignature(declaration);
  } catch (const SyntaxError &e) {
    // The position is 0, 0 because the text comes from a registered record and not from the
    // script. The message adds the declaration and its owner instead, so that the record can be
    // found. Nothing here catches the new error, so one unreadable declaration ends the whole
    // load.
    throw SyntaxError({0, 0}, "cannot read the declaration \"" + std::string(declaration) +
                                  "\" of " + owner + ": " + e.what());
  }
  // paramTypes runs parallel to sig.params: the same index means the same parameter in both.
  for (const Param &p : m.sig.params)
    m.paramTypes.push_back(typeFromName(p.type.name, p.type.array));
  // Without a declared result, m.result keeps its default, so sig.hasResult is what tells a method
  // with a result from one without.
  if (m.sig.hasResult) m.result = typeFromName(m.sig.result.name, m.sig.result.array);
  m.function = function;
  m.owner = owner;
  return m;
}

// Copies one class record into an entry, including its own members but nothing inherited. The base
// is noted by name only; load turns the name into a pointer once all classes are known.
void Catalog::addPluginClass(const REALclassDefinition &def) {
  if (!def.name) return;
  std::string key = lowerCase(def.name);
  // Host classes are loaded before the plugins, so a plugin class that shares a name with one of
  // them is dropped here as well. Names that differ only in case count as the same.
  if (classes_.count(key)) return;  // a second registration of a name: the first one answers
  auto c = std::make_unique<ClassEntry>();
  c->name = def.name;
  if (def.superName) c->superName = def.superName;
  c->kind = ClassKind::Plugin;
  readMethods(c->methods, def.methods, def.methodCount, c->name);
  readMethods(c->sharedMethods, def.sharedMethods, def.sharedMethodCount, c->name);
  readProperties(c->properties, def.properties, def.propertyCount, c->name,
                 PropertyScope::Instance);
  readProperties(c->sharedProperties, def.sharedProperties, def.sharedPropertyCount, c->name,
                 PropertyScope::Shared);
  readConstants(c->constants, def.constants, def.constantCount, c->name);
  // Events and delegates are read inline because their records hold no function to pass on, only a
  // declaration.
  if (readable(def.events, def.eventCount))
    for (int64_t i = 0; i < def.eventCount; ++i)
      if (def.events[i].declaration)
        c->events.push_back(readMember(def.events[i].declaration, nullptr, c->name));
  if (readable(def.delegates, def.delegateCount))
    for (int64_t i = 0; i < def.delegateCount; ++i)
      if (def.delegates[i].declaration)
        c->delegates.push_back(readMember(def.delegates[i].declaration, nullptr, c->name));
  classes_[key] = std::move(c);
}

// The order matters: host classes first, so that they win over plugin classes of the same name,
// then the plugins in the order given, and the links to base classes last.
void Catalog::load(const std::vector<xhost::LoadedPlugin> &plugins) {
  auto getClassRef =
      reinterpret_cast<REALclassRef (*)(const char *)>(xhost::Host::resolve("pluginObjectType"));
  for (const HostClassRow &row : hostClassRows()) {
    // If the host's lookup function itself is absent, every row is skipped, but the plugins are
    // still read.
    if (!getClassRef || !getClassRef(row.name)) continue;
    auto c = std::make_unique<ClassEntry>();
    c->name = row.name;
    if (row.superName) c->superName = row.superName;
    c->kind = ClassKind::Host;
    // The rows carry no accessors, so these properties are all marked readable and writable here.
    // The false passed to typeFromName says that the type is not an array.
    for (auto [name, type] : row.properties)
      c->properties.push_back(
          {PropertyScope::Instance, name, typeFromName(type, false), true, true, row.name, {}});
    c->constructorProperties = row.constructorProperties;
    // Names are matched without regard to case. Only classes that the host answered for get this
    // far, so no instance is requested for a class it does not know.
    for (const auto &[name, declarations] : hostMethodRows())
      if (equalsNoCase(name, row.name)) readHostMethods(*c, declarations);
    classes_[lowerCase(row.name)] = std::move(c);
  }
  for (const xhost::LoadedPlugin &plugin : plugins) {
    for (const REALclassDefinition *def : plugin.classes)
      if (def) addPluginClass(*def);
    for (const REALmoduleDefinition *def : plugin.modules) {
      if (!def) continue;
      auto m = std::make_unique<ModuleEntry>();
      m->name = def->name ? def->name : "";
      // Module counts are taken as unsigned. A huge value cast directly could turn negative or
      // stay absurd; here anything above 10000 becomes 0, which readable refuses.
      auto count = [](uint64_t n) { return n > 10000 ? int64_t{0} : static_cast<int64_t>(n); };
      readMethods(m->methods, def->methods, count(def->methodCount), m->name);
      readProperties(m->properties, def->properties, count(def->propertyCount), m->name,
                     PropertyScope::Module);
      readConstants(m->constants, def->constants, count(def->constantCount), m->name);
      // The loop below uses the raw count, which is fine only because this test has already
      // limited it to 10000.
      if (readable(def->delegates, count(def->delegateCount)))
        for (uint64_t i = 0; i < def->delegateCount; ++i)
          if (def->delegates[i].declaration)
            m->delegates.push_back(readMember(def->delegates[i].declaration, nullptr, m->name));
      // Unlike classes, modules are not checked for duplicates; each one is kept, and findModule
      // returns the first with a given name.
      modules_.push_back(std::move(m));
    }
    for (const REALmethodDefinition *def : plugin.globalMethods)
      if (def && def->declaration)
        globals_.push_back(readMember(def->declaration, def->function, "(global)"));
  }
  // Done last because a class may name a base that a later plugin registers. A base that is not
  // found leaves super null while superName keeps the name. The entries are held by unique_ptr, so
  // these pointers stay valid when the map grows.
  for (auto &[key, c] : classes_)
    if (!c->superName.empty()) c->super = findClass(c->superName);
}

// Keys are stored in lower case, so the lookup ignores case. The catalog keeps ownership of the
// entry, and an unknown name gives nullptr.
const ClassEntry *Catalog::findClass(std::string_view name) const {
  auto it = classes_.find(lowerCase(name));
  return it == classes_.end() ? nullptr : it->second.get();
}

// Delegates are found by bare name, without their class or module. Classes are searched before
// modules, so a delegate in a class hides one of the same name in a module.
const Member *Catalog::findDelegate(std::string_view name) const {
  // An empty name must not match a delegate whose signature has no name.
  if (name.empty()) return nullptr;
  for (const auto &[key, c] : classes_)
    for (const Member &d : c->delegates)
      if (equalsNoCase(d.sig.name, name)) return &d;
  for (const auto &m : modules_)
    for (const Member &d : m->delegates)
      if (equalsNoCase(d.sig.name, name)) return &d;
  return nullptr;
}

const ModuleEntry *Catalog::findModule(std::string_view name) const {
  for (const auto &m : modules_)
    if (equalsNoCase(m->name, name)) return m.get();
  return nullptr;
}

// The base is passed in ready to use, because the linking step in load does not run again for
// script classes. Members are not copied: the entry points to def, which therefore has to outlive
// the catalog's use of it.
ClassEntry &Catalog::addScriptClass(const ClassDef &def, const ClassEntry *super) {
  auto c = std::make_unique<ClassEntry>();
  c->name = def.name;
  c->superName = def.superName;
  c->super = super;
  c->kind = ClassKind::Script;
  c->script = &def;
  // Taken before the move, after which c is empty. The object itself does not move, so the
  // reference stays valid as long as the entry is in the map.
  ClassEntry &ref = *c;
  classes_[lowerCase(def.name)] = std::move(c);
  return ref;
}

bool Catalog::isA(REALobject o, std::string_view className) {
  using GetRef = REALclassRef (*)(const char *);
  using IsA = RBBoolean (*)(REALobject, REALclassRef);
  // Both functions are looked up once, on the first call, and the answer is kept even when it is
  // null. The host therefore has to be able to resolve them by then, or every later call returns
  // false.
  static auto getRef = reinterpret_cast<GetRef>(xhost::Host::resolve("pluginObjectType"));
  static auto isA = reinterpret_cast<IsA>(xhost::Host::resolve("RuntimeObjectIsa"));
  if (!o || !getRef || !isA) return false;
  // A string_view need not end with a zero byte, but the host function takes a C string, hence the
  // copy.
  std::string name(className);
  REALclassRef ref = getRef(name.c_str());
  // A class name unknown to the host has no reference, and the answer is then false, not an error.
  return ref && isA(o, ref) != 0;
}

}  // namespace qh::script

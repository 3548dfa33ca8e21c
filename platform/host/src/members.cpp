// members.cpp: methods found by declaration, and the check of the caller's C++ signature against
// what the declaration implies.
//
// The caller's text is matched against the registered declarations by name and parameter types,
// without regard to case; parameter names, defaults and the result do not take part in the
// match, but a result the caller wrote must agree with the registered one.
#include <unordered_map>

#include "internal.h"

namespace xhost::detail {
namespace {

bool readableMethods(const REALmethodDefinition *table, int64_t count) {
  return table && count > 0 && count <= 10000;
}

Declaration parseWanted(std::string_view text) {
  Declaration d = parseDeclaration(text);
  if (!d.error.empty())
    throw CallError("cannot read the declaration \"" + std::string(text) + "\": " + d.error);
  return d;
}

struct Search {
  Search(Declaration w, std::string text) : wanted(std::move(w)), wantedText(std::move(text)) {}
  Declaration wanted;
  std::string wantedText;
  const REALmethodDefinition *found = nullptr;
  Declaration foundDecl;
  std::string foundOwner;
  std::vector<std::string> sameName;  // candidates for the error message

  void scan(const REALmethodDefinition *table, int64_t count, const std::string &owner) {
    if (found || !readableMethods(table, count)) return;
    for (int64_t i = 0; i < count && !found; ++i) {
      const REALmethodDefinition &m = table[i];
      if (!m.declaration) continue;
      Declaration d = parseDeclaration(m.declaration);
      if (!d.error.empty() || !equalsNoCase(d.name, wanted.name)) continue;
      if (sameMember(d, wanted)) {
        found = &m;
        foundDecl = std::move(d);
        foundOwner = owner;
      } else {
        sameName.push_back('"' + std::string(m.declaration) + '"');
      }
    }
  }

  Callable result(bool instance, const std::string &where) {
    if (!found) {
      std::string msg = where + ": no method matching \"" + wantedText + "\"";
      if (!sameName.empty()) {
        msg += "; declared with that name:";
        for (const std::string &c : sameName) msg += " " + c;
      }
      throw CallError(msg);
    }
    std::string what = foundOwner + "." + found->declaration;
    if (!wanted.resultType.empty() && (!equalsNoCase(wanted.resultType, foundDecl.resultType) ||
                                       wanted.resultArray != foundDecl.resultArray))
      throw CallError(what + ": the call expects a result as " + wanted.resultType +
                      (wanted.resultArray ? "()" : "") + ", the declaration gives " +
                      (foundDecl.resultType.empty() ? "none" : foundDecl.resultType));
    if (!found->function) throw CallError(what + " has no function");
    Callable c;
    c.function = found->function;
    c.instance = instance;
    c.what = what;
    c.result = foundDecl.resultType.empty()
                   ? Abi::Void
                   : abiOfType(foundDecl.resultType, foundDecl.resultArray, false);
    for (const DeclParam &p : foundDecl.params)
      c.params.push_back(abiOfType(p.type, p.array, p.byRef));
    return c;
  }
};

// Members found once are kept: registrations are never undone and a class's chain is fixed once
// it can be instantiated, so a found member stays the answer. Failures are not kept.
std::unordered_map<std::string, Callable> &foundMembers() {
  static std::unordered_map<std::string, Callable> cache;
  return cache;
}

std::string memberKey(char kind, const void *owner, std::string_view declaration) {
  std::string key(1, kind);
  key.append(reinterpret_cast<const char *>(&owner), sizeof owner);
  key.append(declaration);
  return key;
}

// The caller holds the state lock.
template <class Find>
Callable remembered(std::string key, Find &&find) {
  auto it = foundMembers().find(key);
  if (it != foundMembers().end()) return it->second;
  Callable c = find();
  foundMembers().emplace(std::move(key), c);
  return c;
}

}  // namespace

Callable instanceMethod(REALobject self, std::string_view declaration) {
  if (!self) throw CallError("call of \"" + std::string(declaration) + "\" on a nil object");
  State &s = state();
  std::lock_guard guard(s.lock);
  HostClass *cls = liveRecord(self, "method call").cls;
  return remembered(memberKey('i', cls, declaration), [&] {
    Search search{parseWanted(declaration), std::string(declaration)};
    for (HostClass *c = cls; c; c = c->super) {
      if (c->kind == ClassKind::Plugin) search.scan(c->def->methods, c->def->methodCount, c->name);
      if (c->kind == ClassKind::Builtin)
        search.scan(c->builtinMethods.data(), static_cast<int64_t>(c->builtinMethods.size()),
                    c->name);
    }
    return search.result(true, "methods of " + cls->name);
  });
}

// Whether the configuration withholds the method of declaration from objects of cls: an entry
// "Class.Declaration" of Config::withheldMethods whose class is cls or one of its superclasses.
bool withheldMethod(State &s, HostClass *cls, std::string_view declaration) {
  if (s.config.withheldMethods.empty()) return false;
  Declaration asked = parseDeclaration(declaration);
  for (const std::string &entry : s.config.withheldMethods) {
    size_t dot = entry.find('.');
    if (dot == std::string::npos) continue;
    HostClass *owner = findClass(s, std::string_view(entry).substr(0, dot));
    if (!owner || !cls->isKindOf(owner)) continue;
    if (sameMember(parseDeclaration(std::string_view(entry).substr(dot + 1)), asked)) return true;
  }
  return false;
}

// The function of the method of o's class chain that matches the declaration; null for nil, an
// unreadable declaration, no such method or one the configuration withholds. The plugin calls
// it with the object first.
void *impl_REALLoadObjectMethod(REALobject o, const char *declaration) {
  if (!o || !declaration) return nullptr;
  try {
    Callable c = instanceMethod(o, declaration);
    State &s = state();
    std::lock_guard guard(s.lock);
    if (withheldMethod(s, liveRecord(o, "REALLoadObjectMethod").cls, declaration)) return nullptr;
    return c.function;
  } catch (const CallError &) {
    return nullptr;
  }
}

Callable sharedMethod(std::string_view className, std::string_view declaration) {
  State &s = state();
  std::lock_guard guard(s.lock);
  HostClass *cls = findClass(s, className);
  if (!cls) throw CallError("no class " + std::string(className));
  return remembered(memberKey('s', cls, declaration), [&] {
    Search search{parseWanted(declaration), std::string(declaration)};
    for (HostClass *c = cls; c; c = c->super)
      if (c->kind == ClassKind::Plugin)
        search.scan(c->def->sharedMethods, c->def->sharedMethodCount, c->name);
    return search.result(false, "shared methods of " + cls->name);
  });
}

// The modules first, then the single registrations, each in order of registration: the first
// match answers, as the first plugin to register a global name does for host code.
Callable globalMethod(std::string_view declaration) {
  State &s = state();
  std::lock_guard guard(s.lock);
  return remembered(memberKey('g', nullptr, declaration), [&] {
    Search search{parseWanted(declaration), std::string(declaration)};
    for (const ModuleRec &m : s.modules)
      if (m.def->methodCount <= 10000)
        search.scan(m.def->methods, static_cast<int64_t>(m.def->methodCount),
                    m.def->name ? m.def->name : "?");
    for (const GlobalRec &g : s.globals) search.scan(g.def, 1, "(global)");
    return search.result(false, "global methods");
  });
}

void checkSignature(const Callable &c, Abi result, std::initializer_list<Abi> args) {
  std::string problems;
  if (result != c.result)
    problems += std::string("; the result: the call takes ") + abiName(result) +
                ", the declaration gives " + abiName(c.result);
  if (args.size() != c.params.size()) {
    problems += "; the call passes " + std::to_string(args.size()) +
                " arguments, the declaration takes " + std::to_string(c.params.size());
  } else {
    size_t i = 0;
    for (Abi a : args) {
      if (a != c.params[i])
        problems += "; argument " + std::to_string(i + 1) + ": the call passes " + abiName(a) +
                    ", the declaration takes " + abiName(c.params[i]);
      ++i;
    }
  }
  if (!problems.empty()) throw CallError(c.what + ": C++ signature does not fit" + problems);
}

}  // namespace xhost::detail

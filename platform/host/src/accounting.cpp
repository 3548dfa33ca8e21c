// accounting.cpp: what is alive beyond what the test holds.
//
// The test's references are those of its xhost::Object and xhost::String handles. An object or
// string counts as held when a handle holds it, or when a String or Object property with the
// standard accessor of a held object holds it (the host manages those fields itself), or a held
// array holds it as an element. Everything
// else alive is in the balance: leaked, or kept by the plugin (its registry, a Cocoa wrapper).
#include <cstring>
#include <unordered_set>

#include "internal.h"
#include "string_text.h"

namespace xhost {
namespace {

using namespace detail;

// The String and Object values in the host-managed fields of o.
void fieldsOf(REALobject o, HostClass *cls, std::vector<REALobject> &objects,
              std::vector<REALstring> &strings) {
  for (HostClass *c = cls; c; c = c->super) {
    if (c->heldValues) c->heldValues(o, objects, strings);
    const REALproperty *table = nullptr;
    int64_t count = 0;
    if (c->kind == ClassKind::Plugin) {
      table = c->def->properties;
      count = c->def->propertyCount;
    } else if (c->kind == ClassKind::Builtin) {
      table = c->builtinProperties.data();
      count = static_cast<int64_t>(c->builtinProperties.size());
    }
    if (!table || count <= 0 || count > 10000) continue;
    for (int64_t i = 0; i < count; ++i) {
      const REALproperty &p = table[i];
      if (p.getter != kREALstandardAccessor && p.setter != kREALstandardAccessor) continue;
      if (!p.type) continue;
      Abi abi = abiOfType(p.type, false, false);
      if (abi != Abi::String && abi != Abi::Object) continue;
      int64_t offset = static_cast<int32_t>(p.param);
      if (offset < 0 || offset + 8 > c->ownDataSize) continue;
      void *value;
      std::memcpy(&value, bytesOf(o) + c->dataOffset + offset, 8);
      if (!value) continue;
      if (abi == Abi::String)
        strings.push_back(static_cast<REALstring>(value));
      else
        objects.push_back(static_cast<REALobject>(value));
    }
  }
}

}  // namespace

std::string Balance::text() const {
  std::string out;
  for (const auto &[name, count] : objects) {
    if (!out.empty()) out += ", ";
    out += std::to_string(count) + " " + name;
  }
  if (strings) {
    if (!out.empty()) out += ", ";
    out += std::to_string(strings) + (strings == 1 ? " string" : " strings");
  }
  if (stringData) {
    if (!out.empty()) out += ", ";
    out += std::to_string(stringData) +
           (stringData == 1 ? " string-data record" : " string-data records");
  }
  return out;
}

Balance Host::balance() const {
  State &s = state();
  std::lock_guard guard(s.lock);
  std::unordered_set<const void *> heldObjects, heldStrings;
  std::vector<REALobject> work;
  std::vector<REALstring> strings;
  for (auto &[ptr, r] : s.objects)
    if (r.state != ObjState::Dead && r.handleRefs > 0) work.push_back(r.object);
  for (auto &[ptr, r] : s.strings)
    if (!r->dead && r->handleRefs > 0) heldStrings.insert(ptr);
  while (!work.empty()) {
    REALobject o = work.back();
    work.pop_back();
    auto it = s.objects.find(o);
    if (it == s.objects.end() || it->second.state == ObjState::Dead) continue;
    if (!heldObjects.insert(o).second) continue;
    std::vector<REALobject> more;
    fieldsOf(o, it->second.cls, more, strings);
    work.insert(work.end(), more.begin(), more.end());
  }
  for (REALstring str : strings) heldStrings.insert(str);
  Balance b;
  for (auto &[ptr, r] : s.objects)
    if (r.state != ObjState::Dead && !heldObjects.count(ptr)) ++b.objects[r.cls->name];
  for (auto &[ptr, r] : s.strings)
    if (!r->dead && !heldStrings.count(ptr)) ++b.strings;
  b.stringData = detail::heldStringData();
  return b;
}

}  // namespace xhost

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
    for (const HostClass::ManagedSlot &m : managedSlots(c)) {
      if (!m.inside) continue;
      void *value;
      std::memcpy(&value, bytesOf(o) + c->dataOffset + static_cast<int32_t>(m.prop->param), 8);
      if (!value) continue;
      if (m.type == Abi::String)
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
  // The live objects as they are now, taken from their live set, and the strings handles hold;
  // the walk below reads the objects' fields as they are, the set taking no lock.
  std::vector<ObjRec *> live;
  std::unordered_set<const void *> heldObjects, heldStrings;
  std::vector<REALobject> work;
  std::vector<REALstring> strings = handledStrings();
  s.registry.objects.forEach([&](ObjRec &r) {
    live.push_back(&r);
    if (r.handleRefs.load() > 0) work.push_back(r.object());
  });
  while (!work.empty()) {
    REALobject o = work.back();
    work.pop_back();
    if (!isLiveObject(o) || !heldObjects.insert(o).second) continue;
    fieldsOf(o, recordOf(o).cls, work, strings);
  }
  // Strings are not listed: those alive beyond the held ones are counted.
  for (REALstring str : strings)
    if (isLiveString(str)) heldStrings.insert(str);
  Balance b;
  for (ObjRec *r : live)
    if (!heldObjects.count(r->object())) ++b.objects[r->cls->name];
  b.strings = liveStringCount() - static_cast<int64_t>(heldStrings.size());
  b.stringData = detail::heldStringData();
  return b;
}

}  // namespace xhost

// quill-host inspect: loads a plugin into the simulated host as the IDE loads it (REALinRuntime
// answers false) and prints what the host received while REALPluginMain ran.
#include "inspect.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "cocoa/testing.h"
#include "json.h"
#include "xhost/host.h"

namespace qh {
namespace {

// Loads plugins into a simulated host and turns what they registered into a report, as JSON or as
// text. loadForInspection fills a Report, and formatReport hands it to printJson or printText,
// which walk the same definition tables through rows and print nil strings as empty. A Report
// holds pointers to the host's plugin records, not copies, so those records must still stand when
// it is formatted. Log capture is state shared by the process: it goes on before the first load
// and off again on success and on failure.
const char *orEmpty(const char *s) {
  return s ? s : "";
}

std::string hex(uint64_t v) {
  // The longest result is "0x" with 16 digits and the terminator, 19 bytes. Zero comes out as
  // "0x0", because the prefix is part of the format.
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%" PRIx64, v);
  return buf;
}

// Tables may be nil with a non-zero count in a faulty definition: nothing reads through them.
template <class Record>
std::vector<const Record *> rows(const Record *table, int64_t count) {
  // The result points into the plugin's own table, so it is good only while that table stands. A
  // count of zero or less gives an empty list.
  std::vector<const Record *> out;
  if (!table) return out;
  for (int64_t i = 0; i < count; ++i) out.push_back(table + i);
  return out;
}

// One JSON object per record: a member is its declaration (or name and type) and its flags.
void member(JsonWriter &w, const char *declaration, const int64_t *flags) {
  w.beginObject();
  w.key("declaration");
  w.string(orEmpty(declaration));
  // A nil pointer means the kind of record has no flags and drops the key; flags of zero are still
  // written as 0.
  if (flags) {
    w.key("flags");
    w.number(*flags);
  }
  w.endObject();
}
// The record overloads give each kind of definition its JSON shape; table picks one by the element
// type.
void record(JsonWriter &w, const REALproperty &p) {
  w.beginObject();
  w.key("name");
  w.string(orEmpty(p.name));
  w.key("type");
  w.string(orEmpty(p.type));
  w.key("flags");
  w.number(static_cast<int64_t>(p.flags));
  w.endObject();
}
void record(JsonWriter &w, const REALmethodDefinition &m) {
  // member takes the address of an int64_t, so the flags are first copied into a local of that
  // type, which outlives the call.
  const int64_t flags = m.mFlags;
  member(w, m.declaration, &flags);
}
void record(JsonWriter &w, const REALdelegate &d) {
  const int64_t flags = d.flags;
  member(w, d.declaration, &flags);
}
void record(JsonWriter &w, const REALevent &e) {
  member(w, e.declaration, nullptr);
}
void record(JsonWriter &w, const REALconstant &c) {
  member(w, c.declaration, nullptr);
}

template <class Record, class Count>
void table(JsonWriter &w, const Record *records, Count count) {
  // A nil or empty table still writes an empty array, so its key always has a value.
  w.beginArray();
  for (auto *r : rows(records, static_cast<int64_t>(count))) record(w, *r);
  w.endArray();
}

// The members of one plugin's report: what it registered while its REALPluginMain ran.
void pluginJson(JsonWriter &w, const xhost::LoadedPlugin &plugin) {
  // Writes keys and values only: the caller must have opened an object and closes it afterwards.
  // That lets the same members sit at the top level or inside an entry of "plugins".
  w.key("interfaceVersion");
  w.number(static_cast<int64_t>(plugin.interfaceVersion));
  w.key("classes");
  w.beginArray();
  for (const REALclassDefinition *c : plugin.classes) {
    w.beginObject();
    w.key("name");
    w.string(orEmpty(c->name));
    w.key("superclass");
    // A class without a superclass gets null, which a reader can tell from an empty name.
    if (c->superName) {
      w.string(c->superName);
    } else {
      w.nullValue();
    }
    w.key("dataSize");
    w.number(c->dataSize);
    w.key("flags");
    w.number(static_cast<int64_t>(c->mFlags));
    w.key("forSystemUse");
    w.number(static_cast<int64_t>(c->forSystemUse));
    w.key("properties");
    table(w, c->properties, c->propertyCount);
    w.key("methods");
    table(w, c->methods, c->methodCount);
    w.key("sharedProperties");
    table(w, c->sharedProperties, c->sharedPropertyCount);
    w.key("sharedMethods");
    table(w, c->sharedMethods, c->sharedMethodCount);
    w.key("events");
    table(w, c->events, c->eventCount);
    w.key("delegates");
    table(w, c->delegates, c->delegateCount);
    w.key("constants");
    table(w, c->constants, c->constantCount);
    w.endObject();
  }
  w.endArray();
  w.key("module");
  // Only the first module in the list is reported, as a single object, or null when there is none.
  if (plugin.modules.empty()) {
    w.nullValue();
  } else {
    const REALmoduleDefinition *m = plugin.modules.front();
    w.beginObject();
    w.key("name");
    w.string(orEmpty(m->name));
    w.key("flags");
    w.number(static_cast<int64_t>(m->flags));
    w.key("methods");
    table(w, m->methods, m->methodCount);
    w.key("properties");
    table(w, m->properties, m->propertyCount);
    w.endObject();
  }
  w.key("globalMethods");
  w.beginArray();
  // globalMethods is already a list of pointers, not a table with a count, so it goes straight to
  // record.
  for (const REALmethodDefinition *m : plugin.globalMethods) record(w, *m);
  w.endArray();
}

// One plugin: its members beside the host version and the log. Several: a "plugins" array of
// them, in load order, each with its path.
std::string printJson(const Report &r) {
  JsonWriter w;
  w.beginObject();
  w.key("hostVersion");
  w.number(r.hostVersion);
  // The shape of the output depends on the number of plugins: a reader finds "classes" at the top
  // level for one, and under each entry of "plugins" for two or more.
  if (r.plugins.size() == 1) {
    pluginJson(w, *r.plugins.front());
  } else {
    w.key("plugins");
    w.beginArray();
    for (const xhost::LoadedPlugin *plugin : r.plugins) {
      w.beginObject();
      w.key("path");
      w.string(plugin->path);
      pluginJson(w, *plugin);
      w.endObject();
    }
    w.endArray();
  }
  w.key("log");
  w.beginArray();
  for (const std::string &line : r.log) w.string(line);
  w.endArray();
  w.endObject();
  return w.text() + "\n";
}

// kind is the word that starts each line, which lets plain and shared properties use one function.
// A row reads "    property Width As Integer  flags 0x0".
void textProperties(std::string &out, const char *kind, const REALproperty *table, int64_t count) {
  for (auto *p : rows(table, count)) {
    out += std::string("    ") + kind + " " + orEmpty(p->name) + " As " + orEmpty(p->type) +
           "  flags " + hex(p->flags) + "\n";
  }
}

void textMethods(std::string &out, const char *kind, const REALmethodDefinition *table,
                 int64_t count) {
  for (auto *m : rows(table, count)) {
    out += std::string("    ") + kind + " " + orEmpty(m->declaration) + "  flags " +
           hex(m->mFlags) + "\n";
  }
}

// Appends one plugin's block to out: the classes with their members indented below them, then the
// module, then the global methods. The counts in the headings come from the host's lists, so they
// stand even when nothing follows.
void pluginText(std::string &out, const xhost::LoadedPlugin &plugin) {
  out += "interface version: " + std::to_string(plugin.interfaceVersion) + "\n";
  out += "classes:           " + std::to_string(plugin.classes.size()) + "\n";
  for (const REALclassDefinition *c : plugin.classes) {
    out += "  class " + std::string(orEmpty(c->name));
    if (c->superName) out += " Inherits " + std::string(c->superName);
    // The number shown as "instance data at" is the one the JSON calls "forSystemUse".
    out += "  dataSize " + std::to_string(c->dataSize) + "  flags " + hex(c->mFlags) +
           "  instance data at " + std::to_string(c->forSystemUse) + "\n";
    textProperties(out, "property", c->properties, c->propertyCount);
    textMethods(out, "method", c->methods, c->methodCount);
    for (auto *e : rows(c->events, c->eventCount))
      out += "    event " + std::string(orEmpty(e->declaration)) + "\n";
    for (auto *d : rows(c->delegates, c->delegateCount))
      out += "    delegate " + std::string(orEmpty(d->declaration)) + "  flags " + hex(d->flags) +
             "\n";
    for (auto *k : rows(c->constants, c->constantCount))
      out += "    constant " + std::string(orEmpty(k->declaration)) + "\n";
    textProperties(out, "shared property", c->sharedProperties, c->sharedPropertyCount);
    textMethods(out, "shared method", c->sharedMethods, c->sharedMethodCount);
  }
  if (plugin.modules.empty()) {
    out += "module:            none\n";
  } else {
    const REALmoduleDefinition *m = plugin.modules.front();
    out +=
        "module:            " + std::string(orEmpty(m->name)) + "  flags " + hex(m->flags) + "\n";
    textMethods(out, "method", m->methods, static_cast<int64_t>(m->methodCount));
    textProperties(out, "property", m->properties, static_cast<int64_t>(m->propertyCount));
  }
  out += "global methods:    " + std::to_string(plugin.globalMethods.size()) + "\n";
  for (const REALmethodDefinition *m : plugin.globalMethods)
    out +=
        "    method " + std::string(orEmpty(m->declaration)) + "  flags " + hex(m->mFlags) + "\n";
}

// Several plugins: each one's block starts with its path.
std::string printText(const Report &r) {
  std::string out;
  char buf[64];
  // Two decimals keep 2013.04 as it is and show 2019 as "2019.00"; std::to_string would print six.
  std::snprintf(buf, sizeof buf, "%.2f", r.hostVersion);
  out += "host version:      " + std::string(buf) + "\n";
  for (const xhost::LoadedPlugin *plugin : r.plugins) {
    // With a single plugin the path is left out, as it is in the JSON.
    if (r.plugins.size() > 1) out += "plugin:            " + plugin->path + "\n";
    pluginText(out, *plugin);
  }
  out += "log:               " + std::to_string(r.log.size()) + " lines\n";
  for (const std::string &line : r.log) out += "    " + line + "\n";
  return out;
}

}  // namespace

// Starts a host with the given settings, loads every plugin in order and returns what was
// recorded. An exception from a load reaches the caller, and no partial report is returned.
Report loadForInspection(const InspectOptions &opt) {
  xhost::Config config = opt.host.config;
  // Set on a copy, so the caller's options keep their value, and before start, which takes the
  // configuration.
  config.inRuntime = false;
  xhost::Host &host = xhost::Host::start(config);
  Report r;
  r.hostVersion = config.hostVersion;
  // Lines left from earlier captures are dropped here. Since this follows start, the report's log
  // holds only what is captured from the loads on.
  cocoa::testing::clear_captured_log();
  cocoa::testing::capture_log(true);
  try {
    // The address of the host's own record is kept, not a copy of it.
    for (const std::string &path : pluginsToLoad(opt.host)) r.plugins.push_back(&host.load(path));
  } catch (...) {
    // Without this, capture would stay on for the rest of the process after a failed load. The
    // bare throw then passes on the same exception.
    cocoa::testing::capture_log(false);
    throw;
  }
  cocoa::testing::capture_log(false);
  // Read only after capture has stopped, so the log covers exactly the loads.
  r.log = cocoa::testing::captured_log();
  return r;
}

std::string formatReport(const Report &r, bool json) {
  return json ? printJson(r) : printText(r);
}

}  // namespace qh

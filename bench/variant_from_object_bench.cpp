// variant_from_object_bench.cpp: NewVariantFromNSObject, sent as another part of the family
// sends it (+[NSDictionary ZVK_NewVariantFromNSObject:]), over 10,000 Foundation values, against
// the sum of the primitives each conversion cannot do without, measured in the same run on the
// same values.
//
// The values (a fixed shuffle, the same in every run):
//   3,000 short strings        primitive: CFString2RBString, REALNewVariantString, the string's
//                              release
//   2,500 numbers of the codes i q d f C s c
//                              primitives: objCType, the value's reader, the host's Variant maker
//                              of the row (REALNewVariantInteger, ...)
//   1,000 dates                primitive: the date conversion NSDateRB
//   1,000 data of 32 bytes     primitive: the data conversion NSDataRB
//   1,500 registered wrappers  primitives: the registry look-up and REALLockObject
//   1,000 objects that reach the generic factory (NSWindow in the class chain, NSWorkspace after
//         it), whose wrappers are made and die within the iteration
//                              primitives: the registry look-up, REALnewInstance of the host
//                              class, retain, the registry entry
// Each result is released within the timed region on both sides (for a wrapper that runs its
// destructor, which leaves the registry), and each pass over the values runs in an autorelease
// pool of its own. The wrapper classes are the probe part's (tests/probe), loaded beside the
// plugin's units.
//
// Benchmarks: NewVariantFromNSObject/mixed, and NewVariantFromNSObject/<kind> for 10,000 values
// of one kind from the same set, which show where the difference lies. Each times the passes of
// the benchmark loop through the plugin, then as many passes through the primitives
// (same_run.h), and reports subject_ns and baseline_ns per value and "vs_primitives", their
// ratio (bench/goals.txt: at most 1.25 for the mixed set).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_host.h"
#include "bridge/dates.h"
#include "bridge/memory_blocks.h"
#include "bridge/strings.h"
#include "cocoa/cfdictionary.h"
#include "cocoa/corefoundation.h"
#include "cocoa/foundation.h"
#include "cocoa/msgsend.h"
#include "cocoa/objc.h"
#include "cocoa/testing.h"
#include "registry/registry.h"
#include "same_run.h"
#include "xhost/host.h"

namespace {

SEL Sel(const char *name) {
  return sel_registerName(name);
}

enum class Kind : uint8_t { String, Number, Date, Data, Registered, Generic };

struct Element {
  Kind kind;
  char code;              // numbers: the type code
  id object;              // held by the set for the whole run
  const char *hostClass;  // generic: the host class the factory finds
};

// The host entry points the primitives call, resolved once.
struct Host {
  REALobject (*newVariantString)(REALstring);
  REALobject (*newVariantInteger)(RBInteger);
  REALobject (*newVariantDouble)(double);
  REALobject (*newVariantSingle)(float);
  REALobject (*newVariantBoolean)(RBBoolean);
  REALobject (*newInstance)(const char *);
  void (*lock)(REALobject);
  void (*unlock)(REALobject);
  void (*unlockString)(REALstring);

  template <class F>
  static F Entry(const char *name) {
    return reinterpret_cast<F>(xhost::Host::resolve(name));
  }
  static Host Resolve() {
    return {Entry<REALobject (*)(REALstring)>("StringToVariant"),
            Entry<REALobject (*)(RBInteger)>("IntegerToVariant"),
            Entry<REALobject (*)(double)>("DoubleToVariant"),
            Entry<REALobject (*)(float)>("SingleToVariant"),
            Entry<REALobject (*)(RBBoolean)>("BooleanToVariant"),
            Entry<REALobject (*)(const char *)>("PluginNewInstance"),
            Entry<void (*)(REALobject)>("REALLockObject"),
            Entry<void (*)(REALobject)>("REALUnlockObject"),
            Entry<void (*)(REALstring)>("REALUnlockString")};
  }
};

// The process: one host, the plugin's units, the probe part's wrapper classes, and the values.
struct World {
  Host host{};
  Class dictionary = nullptr;
  SEL convert = nullptr;
  CFMutableDictionaryRef registry = nullptr;
  std::vector<Element> mixed;
  std::vector<REALobject> keptWrappers;  // the registered wrappers, alive for the run
};

id NewObject(const char *className) {
  return cocoa::send<id>(cocoa::send<id>(objc_getClass(className), Sel("alloc")), Sel("init"));
}

id NewNumber(char code, int64_t i, double d) {
  unsigned char bytes[8] = {};
  size_t size = 0;
  auto put = [&](auto v) {
    std::memcpy(bytes, &v, sizeof v);
    size = sizeof v;
  };
  switch (code) {
    case 'i':
      put(static_cast<int32_t>(i));
      break;
    case 'q':
      put(static_cast<int64_t>(i) * 1000003);
      break;
    case 'd':
      put(d);
      break;
    case 'f':
      put(static_cast<float>(d));
      break;
    case 'C':
      put(static_cast<uint8_t>(i));
      break;
    case 's':
      put(static_cast<int16_t>(i));
      break;
    case 'c':
      put(static_cast<int8_t>(i & 1));
      break;
  }
  const char type[2] = {code, '\0'};
  return cocoa::testing::new_number_of_type(type, bytes, size);
}

// The elements of each kind, in the counts of the header. Each object is owned (+1) by the set
// for the whole run.
void AddElements(World &w, std::vector<Element> &out) {
  char text[32];
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(text, sizeof text, "item %04d", i);
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
    out.push_back({Kind::String, 0,
                   static_cast<id>(const_cast<void *>(static_cast<const void *>(s))), nullptr});
  }
  const char codes[] = "iqdfCsc";
  for (int i = 0; i < 2500; ++i) {
    char code = codes[i % 7];
    out.push_back({Kind::Number, code, NewNumber(code, i, i * 0.25), nullptr});
  }
  for (int i = 0; i < 1000; ++i) {
    id date = cocoa::send<id>(objc_getClass("NSDate"), Sel("dateWithTimeIntervalSince1970:"),
                              1.0e9 + i * 86400.5);
    out.push_back({Kind::Date, 0, objc_retain(date), nullptr});
  }
  for (int i = 0; i < 1000; ++i) {
    unsigned char bytes[32];
    for (size_t b = 0; b < sizeof bytes; ++b) bytes[b] = static_cast<unsigned char>(i + b);
    id data = cocoa::send<id>(objc_getClass("NSData"), Sel("dataWithBytes:length:"),
                              static_cast<const void *>(bytes), NSUInteger{sizeof bytes});
    out.push_back({Kind::Data, 0, objc_retain(data), nullptr});
  }
  const char *registered[] = {"NSColor", "NSFont", "NSImage", "NSView", "NSTextField"};
  for (int i = 0; i < 1500; ++i) {
    id object = NewObject(registered[i % 5]);
    REALobject wrapper = cocoa::send<REALobject>(w.dictionary, w.convert, object);
    if (!wrapper) std::fprintf(stderr, "no wrapper for a %s\n", registered[i % 5]);
    w.keptWrappers.push_back(wrapper);
    out.push_back({Kind::Registered, 0, object, nullptr});
  }
  for (int i = 0; i < 1000; ++i) {
    const bool window = i % 2 == 0;
    out.push_back({Kind::Generic, 0, NewObject(window ? "NSWindow" : "NSWorkspace"),
                   window ? "NSWindowZVK" : "NSWorkspaceZVK"});
  }
}

World &TheWorld() {
  static World *world = [] {
    auto *w = new World;
    bench_host::Start();
    xhost::Host::get().load(QUILL_PROBE_PATH);
    CocoaInit();  // the registry attached, as after the first use of any class of the library
    w->host = Host::Resolve();
    w->dictionary = objc_getClass("NSDictionary");
    w->convert = Sel("ZVK_NewVariantFromNSObject:");
    w->registry = cocoa::send<CFMutableDictionaryRef>(objc_getClass("NSException"),
                                                      Sel("GetInstancesDictionaryZVK"));
    void *pool = objc_autoreleasePoolPush();
    AddElements(*w, w->mixed);
    objc_autoreleasePoolPop(pool);
    std::shuffle(w->mixed.begin(), w->mixed.end(), std::mt19937(20261224));
    return w;
  }();
  return *world;
}

// The elements of one kind, repeated to the size of the mixed set.
std::vector<Element> OfKind(const World &w, Kind kind) {
  std::vector<Element> of;
  for (const Element &e : w.mixed)
    if (e.kind == kind) of.push_back(e);
  std::vector<Element> out;
  while (out.size() < w.mixed.size()) out.push_back(of[out.size() % of.size()]);
  return out;
}

// One element through the plugin, as another part calls it.
void Subject(const World &w, const Element &e) {
  REALobject v = cocoa::send<REALobject>(w.dictionary, w.convert, e.object);
  benchmark::DoNotOptimize(v);
  w.host.unlock(v);
}

REALobject NumberPrimitives(const Host &h, const Element &e) {
  const char *type = cocoa::send<const char *>(e.object, Sel("objCType"));
  benchmark::DoNotOptimize(type);
  switch (e.code) {
    case 'c':
      return h.newVariantBoolean(cocoa::send<BOOL>(e.object, Sel("boolValue")) ? 1 : 0);
    case 'C':
      return h.newVariantInteger(cocoa::send<unsigned char>(e.object, Sel("unsignedCharValue")));
    case 's':
      return h.newVariantInteger(cocoa::send<short>(e.object, Sel("shortValue")));
    case 'i':
      return h.newVariantInteger(cocoa::send<int>(e.object, Sel("intValue")));
    case 'q':
      return h.newVariantInteger(cocoa::send<long>(e.object, Sel("longValue")));
    case 'f':
      return h.newVariantSingle(cocoa::send<float>(e.object, Sel("floatValue")));
    default:
      return h.newVariantDouble(cocoa::send<double>(e.object, Sel("doubleValue")));
  }
}

// The same element through its primitives alone.
void Baseline(const World &w, const Element &e) {
  const Host &h = w.host;
  REALobject v = nullptr;
  switch (e.kind) {
    case Kind::String: {
      REALstring s = CFString2RBString(reinterpret_cast<CFStringRef>(e.object));
      v = h.newVariantString(s);
      h.unlockString(s);
      break;
    }
    case Kind::Number:
      v = NumberPrimitives(h, e);
      break;
    case Kind::Date:
      v = NSDateRB(e.object);
      break;
    case Kind::Data:
      v = NSDataRB(e.object);
      break;
    case Kind::Registered:
      v = static_cast<REALobject>(const_cast<void *>(CFDictionaryGetValue(w.registry, e.object)));
      h.lock(v);
      break;
    case Kind::Generic: {
      benchmark::DoNotOptimize(CFDictionaryGetValue(w.registry, e.object));
      v = h.newInstance(e.hostClass);
      *reinterpret_cast<id *>(reinterpret_cast<unsigned char *>(v) + kREALobjectDataOffset) =
          objc_retain(e.object);
      CFDictionarySetValue(w.registry, e.object, v);
      break;
    }
  }
  benchmark::DoNotOptimize(v);
  h.unlock(v);
}

template <class Step>
void Pass(const World &w, const std::vector<Element> &elements, Step step) {
  void *pool = objc_autoreleasePoolPush();
  for (const Element &e : elements) step(w, e);
  objc_autoreleasePoolPop(pool);
}

// The passes of the benchmark loop through the plugin, then as many through the primitives.
void Run(benchmark::State &state, const std::vector<Element> &elements) {
  const World &w = TheWorld();
  const auto start = same_run::StartSubject();
  for (auto _ : state) Pass(w, elements, &Subject);
  const double perPass = static_cast<double>(elements.size());
  const double subject = same_run::SubjectNanos(start, state.iterations()) / perPass;
  const double baseline =
      same_run::BaselineNanos(state.iterations(), [&] { Pass(w, elements, &Baseline); }) / perPass;
  same_run::Report(state, "vs_primitives", subject, baseline);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(elements.size()));
}

void BM_Mixed(benchmark::State &state) {
  Run(state, TheWorld().mixed);
}
BENCHMARK(BM_Mixed)->Name("NewVariantFromNSObject/mixed")->Unit(benchmark::kMillisecond);

void BM_OneKind(benchmark::State &state, Kind kind) {
  Run(state, OfKind(TheWorld(), kind));
}

struct KindName {
  Kind kind;
  const char *name;
};
constexpr KindName kKinds[] = {
    {Kind::String, "strings"},
    {Kind::Number, "numbers"},
    {Kind::Date, "dates"},
    {Kind::Data, "data"},
    {Kind::Registered, "registered-wrappers"},
    {Kind::Generic, "generic-factory"},
};
const bool kRegistered = [] {
  for (const KindName &k : kKinds)
    benchmark::RegisterBenchmark((std::string("NewVariantFromNSObject/") + k.name).c_str(),
                                 BM_OneKind, k.kind)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

// host_fixture.h: the simulated host on its own, driven by small crafted plugins.
//
// A crafted plugin is a REALPluginMain in the test itself, loaded with Host::loadStatic; it
// reaches the host only through the resolver, as a real plugin does. Every test starts the
// process's one host in SetUp and ends by checking that nothing it made is still alive.
#ifndef TESTS_HOST_HOST_FIXTURE_H
#define TESTS_HOST_HOST_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rb_abi.h"
#include "xhost/host.h"

namespace hosttest {

// Every entry point, resolved by entry name as a plugin resolves it (null when withheld).
struct Entries {
#define HOSTTEST_SLOT(op, entry, result, params) result(*op) params = nullptr;
  RB_ENTRY_POINTS(HOSTTEST_SLOT)
#undef HOSTTEST_SLOT
  static Entries resolve() {
    Entries e;
#define HOSTTEST_FILL(op, entry, result, params) \
  e.op = reinterpret_cast<result(*) params>(xhost::Host::resolve(entry));
    RB_ENTRY_POINTS(HOSTTEST_FILL)
#undef HOSTTEST_FILL
    return e;
  }
};

// The resolver of the plugin being loaded, for crafted REALPluginMain functions.
inline REALresolver gResolver = nullptr;
template <class F>
F entry(const char *name) {
  return reinterpret_cast<F>(gResolver(name));
}

// A REALPluginMain for crafted plugins: tells the host its interface version, then registers
// the given classes in order. Set the statics, then loadStatic(name, &craftedMain).
inline uint32_t gInterfaceVersion = 13;
inline std::vector<REALclassDefinition *> gClasses;
inline std::vector<REALmoduleDefinition *> gModules;
inline std::vector<REALmethodDefinition *> gGlobals;
inline void craftedMain(REALresolver resolver) {
  gResolver = resolver;
  if (auto version = entry<RegisterPluginVersionFn>("RegisterPluginVersion"))
    version(gInterfaceVersion);
  auto registerClass = entry<void (*)(REALclassDefinition *)>("PluginRegisterClass");
  for (REALclassDefinition *c : gClasses) registerClass(c);
  auto registerModule = entry<void (*)(REALmoduleDefinition *)>("PluginRegisterModule");
  for (REALmoduleDefinition *m : gModules) registerModule(m);
  auto registerMethod = entry<void (*)(REALmethodDefinition *)>("PluginRegisterMethod");
  for (REALmethodDefinition *m : gGlobals) registerMethod(m);
}

// A class record with the fields the host reads; the rest zero.
inline REALclassDefinition classDef(const char *name, const char *superName, int64_t dataSize) {
  REALclassDefinition d{};
  d.version = 15;
  d.name = name;
  d.superName = superName;
  d.dataSize = dataSize;
  return d;
}

inline REALmethodDefinition method(void *function, const char *declaration) {
  REALmethodDefinition m{};
  m.function = function;
  m.declaration = declaration;
  m.mFlags = 4;
  return m;
}

inline REALproperty property(const char *name, const char *type, void *getter, void *setter,
                             int64_t param) {
  REALproperty p{};
  p.name = name;
  p.type = type;
  p.flags = 6;
  p.getter = getter;
  p.setter = setter;
  p.param = param;
  return p;
}

class HostTest : public ::testing::Test {
 protected:
  virtual void configure(xhost::Config &) {}
  void SetUp() override {
    xhost::Config config;
    configure(config);
    host_ = &xhost::Host::start(config);
    api = Entries::resolve();
  }
  void TearDown() override {
    xhost::Balance b = host_->balance();
    EXPECT_TRUE(b.clean()) << "alive at the end of the test: " << b.text();
  }
  xhost::Host &host() { return *host_; }
  const xhost::LoadedPlugin &loadCrafted(const char *name = "crafted") {
    return host_->loadStatic(name, &craftedMain);
  }
  Entries api;

 private:
  xhost::Host *host_ = nullptr;
};

}  // namespace hosttest

#endif  // TESTS_HOST_HOST_FIXTURE_H

// Loading real shared libraries with dlopen.
#include "host_fixture.h"

namespace hosttest {
namespace {

class LoadingTest : public HostTest {};

TEST_F(LoadingTest, LoadsALibraryThroughItsPluginMain) {
  const xhost::LoadedPlugin &p = host().load(XHOST_FAKE_PLUGIN_PATH);
  EXPECT_EQ(p.interfaceVersion, 12u);
  ASSERT_EQ(p.classes.size(), 1u);
  EXPECT_STREQ(p.classes[0]->name, "FakeCounter");
  // The fake plugin has the offset 48 written into its methods, so this value must hold before
  // Bump and Count can work on the object's data.
  EXPECT_EQ(p.classes[0]->forSystemUse, 48);
  xhost::Object c = host().newObject("FakeCounter");
  c.call("Bump");
  c.call("Bump");
  EXPECT_EQ(c.call<int64_t>("Count() as Integer"), 2);
  // The declaration leaves out the return type and is still found here; 7 * 7 gives 49.
  EXPECT_EQ(host().callGlobal<int64_t>("FakeSquare(x as Integer)", int64_t{7}), 49);
}

TEST_F(LoadingTest, FailuresAreLoadErrors) {
  struct Row {
    const char *path;
    const char *expected;
  } rows[] = {
      {"/nonexistent/libnothing.so", "cannot load"},
      {"libm.so.6", "no REALPluginMain"},
  };
  for (const Row &r : rows) {
    try {
      host().load(r.path);
      ADD_FAILURE() << r.path << ": loaded";
    } catch (const xhost::LoadError &e) {
      EXPECT_NE(std::string(e.what()).find(r.expected), std::string::npos)
          << r.path << "\n  expected to contain: " << r.expected << "\n  actual: " << e.what();
    }
  }
  // A failed load must leave no entry behind in the plugin list.
  EXPECT_TRUE(host().plugins().empty());
}

}  // namespace
}  // namespace hosttest

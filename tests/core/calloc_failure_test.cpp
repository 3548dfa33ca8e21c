// calloc_failure_test.cpp: the allocation failures the plugin core handles: the module record,
// the module's method table, the out-of-bounds text.
#include <optional>
#include <string>
#include <vector>

#include "calloc_failure.h"
#include "core_fixture.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/startup.h"

namespace coretest {
namespace {

using Lines = std::vector<std::string>;

// Arms calloc to fail at one chosen call, then checks what the plugin core leaves behind: the log
// line or exception text, and what the simulated host ends up with. The two module tests arm
// inside the start-up callback, after the version globals are set, so that the calls counted are
// those of RegisterGlobalModule. Each test also requires PendingCallocFailures to be 0, which
// shows that the armed failure was really used.
int64_t Twice(int64_t x) {
  return 2 * x;
}
REALmethodDefinition gFunctions[1] = {{reinterpret_cast<void *>(&Twice), nullptr,
                                       "Twice(x as Integer) as Integer", 4, 0, 0, nullptr}};

void StartAt2019(REALresolver resolver) {
  gResolver = resolver;
  // Set before the next line, which derives the interface version from it.
  rbversion_rbversion = 2019.0;
  CurrentREALControlVersion = InterfaceVersionFor(rbversion_rbversion);
  gpartname = "Quill";
}

class AllocationFailures : public HostedCoreTest {};

TEST_F(AllocationFailures, ModuleRecord) {
  const xhost::LoadedPlugin &plugin = Start([](REALresolver resolver) {
    StartAt2019(resolver);
    FailCallocs(0, 1);
    RegisterGlobalModule(gFunctions);
  });
  EXPECT_EQ(PendingCallocFailures(), 0);
  EXPECT_EQ(TakeLog(),
            Lines{"ZVK Debug: Warning: Failed to allocate memory for module definition."});
  EXPECT_EQ(NewModule, nullptr);
  EXPECT_TRUE(plugin.modules.empty());
  EXPECT_TRUE(plugin.globalMethods.empty()) << "the functions are not registered at all";
}

TEST_F(AllocationFailures, ModuleMethodTable) {
  const xhost::LoadedPlugin &plugin = Start([](REALresolver resolver) {
    StartAt2019(resolver);
    // The one passing call is the module record's; the failing one after it is the method table's.
    FailCallocs(1, 1);
    RegisterGlobalModule(gFunctions);
  });
  EXPECT_EQ(PendingCallocFailures(), 0);
  EXPECT_EQ(TakeLog(),
            Lines{"ZVK Debug: Warning: Failed to allocate memory for method definitions."});
  EXPECT_NE(NewModule, nullptr) << "the module record was made";
  EXPECT_TRUE(plugin.modules.empty());
  EXPECT_TRUE(plugin.globalMethods.empty());
}

TEST_F(AllocationFailures, OutOfBoundsTextFallsBackToAShortMessage) {
  config.hostVersion = 2019.0;
  StartPlugin();
  // Both stay empty if nothing is raised, so the comparisons at the end fail then too.
  std::optional<std::string> className, message;
  {
    xhost::detail::CallScope scope;
    FailCallocs(0, 1);
    RaiseOutOfBoundsException(5, 3);
    EXPECT_EQ(PendingCallocFailures(), 0);
    try {
      scope.raisePending();
    } catch (const xhost::HostException &e) {
      className = e.className();
      message = e.message();
    }
  }
  EXPECT_EQ(className, "OutOfBoundsException");
  EXPECT_EQ(message, "Out of Bounds");
}

}  // namespace
}  // namespace coretest

// Members by declaration and properties by name, through the C++ API and the entry points; the
// signature check; pending exceptions.
#include <cstring>
#include <functional>
#include <iterator>

#include "host_fixture.h"

namespace hosttest {
namespace {

// A crafted class Gauge: Level (Integer) and Label (String) with the standard accessors at 0 and
// 8, Scale (Double) through custom accessors on the data at param, and methods using them.
constexpr intptr_t kScaleOffset = 16;
// Each Gauge carries 32 bytes of its own data, which the properties below fill exactly: Level at
// 0, Label at 8, Scale at 16 and Frozen at 24, each 8 bytes wide. A new field needs a larger size
// here.
REALclassDefinition gGauge = classDef("Gauge", nullptr, 32);

// Start of the Gauge data inside an object. forSystemUse is added as a byte offset and read afresh
// at each call, so it must already hold its final value when an accessor runs, and self must be a
// Gauge.
char *data(REALobject self) {
  return reinterpret_cast<char *>(self) + gGauge.forSystemUse;
}

// The declaration of Scale hands its param, 16, to this getter as a byte offset into the data.
// Copying with memcpy avoids reading a double through a char pointer cast.
double getScale(REALobject self, intptr_t param) {
  double v;
  std::memcpy(&v, data(self) + param, sizeof v);
  return v;
}
// The new value comes after param in a setter. This writes the same 8 bytes getScale reads, so
// both must be declared with the same param.
void setScale(REALobject self, intptr_t param, double v) {
  std::memcpy(data(self) + param, &v, sizeof v);
}
// Calls the getter directly with the offset the declaration would pass, so a Scale of 1.25 gives
// 2.5 and shows that the property write reached the object's data.
double width(REALobject self) {
  return getScale(self, kScaleOffset) * 2;
}
int64_t addIntegers(REALobject, int64_t x, int64_t y) {
  return x + y;
}
// The extra 0.5 marks which overload ran: 2.0 and 3.0 give 5.5 here, while the Integer version
// gives 5 for 2 and 3.
double addDoubles(REALobject, double x, double y) {
  return x + y + 0.5;
}
// Writes the 8 bytes at offset 0, which are the storage of Level, so the standard accessor of that
// property then reads the constructor's argument. The function make calls it directly as well.
void construct(REALobject self, int64_t level) {
  std::memcpy(data(self), &level, 8);
}

// Never touches its object, which is why fail can call it with nullptr. The string is newly built
// and its reference passes to the caller.
REALstring name(REALobject) {
  return entry<REALstring (*)(const char *, int)>("REALBuildString")("gauge", 5);
}

// Raises a RuntimeException with ErrorNumber 7 and still returns a string: the host must drop
// that result, since the exception is what the caller sees.
REALstring fail(REALobject, REALstring message) {
  auto newInstance = entry<REALobject (*)(const char *)>("PluginNewInstance");
  auto setString =
      entry<RBBoolean (*)(REALobject, const char *, REALstring)>("REALSetPropValueString");
  auto setInteger =
      entry<RBBoolean (*)(REALobject, const char *, RBInteger)>("REALSetPropValueInteger");
  auto raise = entry<void (*)(REALobject)>("RuntimeRaiseException");
  auto unlock = entry<void (*)(REALobject)>("REALUnlockObject");
  REALobject e = newInstance("OutOfBoundsException");
  setString(e, "Message", message);
  setInteger(e, "ErrorNumber", 7);
  // Raising only records the exception and returns, so the lines after it still run; the caller
  // sees it once this function has returned.
  raise(e);
  // Gives back the reference newInstance handed out. The pending exception has its own, and
  // leaving this one in place would make the reference count of 1 expected in
  // PendingExceptionReachesTheCaller come out as 2.
  unlock(e);
  return name(nullptr);
}

// Lives as long as the test program and is not reset by SetUp, so a test has to set Count before
// it relies on the value.
int64_t gCount = 0;
int64_t getCount() {
  return gCount;
}
void setCount(int64_t v) {
  gCount = v;
}
// Shared methods get no object argument. The reference from PluginNewInstance goes straight to the
// caller, hence the count of 1 the test expects on the made object.
REALobject make(int64_t level) {
  REALobject o = entry<REALobject (*)(const char *)>("PluginNewInstance")("Gauge");
  construct(o, level);
  return o;
}

int32_t twice(int32_t x) {
  return 2 * x;
}
float negate(float x) {
  return -x;
}
RBBoolean gMode = 0;
RBBoolean getMode() {
  return gMode;
}
void setMode(RBBoolean v) {
  gMode = v;
}

// Turns a function pointer of whatever signature into the untyped pointer the definitions store.
// The compiler no longer checks the signature after that, so the declaration text beside each use
// has to match the function. An overloaded name cannot be passed, since auto could not be deduced;
// hence addIntegers and addDoubles.
void *fn(auto f) {
  return reinterpret_cast<void *>(f);
}

// Getter, setter and param follow the name and type. Frozen has no setter and is therefore
// read-only. Broken starts at 40, past the 32 bytes of data, on purpose: loading the class accepts
// it, and only an access to it ends the run.
REALproperty gProperties[] = {
    property("Level", "Integer", kREALstandardAccessor, kREALstandardAccessor, 0),
    property("Label", "String", kREALstandardAccessor, kREALstandardAccessor, 8),
    property("Scale", "Double", fn(&getScale), fn(&setScale), kScaleOffset),
    property("Frozen", "Integer", kREALstandardAccessor, nullptr, 24),
    property("Broken", "Integer", kREALstandardAccessor, kREALstandardAccessor, 40),
};
// The two Add entries share a name and differ only in parameter types, which is what the overload
// look-ups rely on.
REALmethodDefinition gMethods[] = {
    method(fn(&width), "Width() as Double"),
    method(fn(&addIntegers), "Add(x as Integer, y as Integer) as Integer"),
    method(fn(&addDoubles), "Add(x as Double, y as Double) as Double"),
    method(fn(&construct), "Constructor(level as Integer)"),
    method(fn(&name), "Name() as String"),
    method(fn(&fail), "Fail(message as String) as String"),
};
// Accessors of shared and module properties take neither an object nor a param, unlike those of
// Scale.
REALproperty gSharedProperties[] = {property("Count", "Integer", fn(&getCount), fn(&setCount), 0)};
REALmethodDefinition gSharedMethods[] = {method(fn(&make), "Make(level as Integer) as Gauge")};
REALmethodDefinition gModuleMethods[] = {method(fn(&twice), "Twice(x as Int32) as Int32")};
REALproperty gModuleProperties[] = {property("Mode", "Boolean", fn(&getMode), fn(&setMode), 0)};
REALmoduleDefinition gModule{};

// A class whose class constructor raises: New fails with the exception and the half-made object
// is released.
void refuse(REALobject) {
  REALobject e =
      entry<REALobject (*)(const char *)>("PluginNewInstance")("UnsupportedOperationException");
  entry<void (*)(REALobject)>("RuntimeRaiseException")(e);
  entry<void (*)(REALobject)>("REALUnlockObject")(e);
}
REALclassDefinition gGrumpy = classDef("Grumpy", nullptr, 16);
REALmethodDefinition gNegate = method(fn(&negate), "Negate(x as Single) as Single");

class CallTest : public HostTest {
 protected:
  // The definitions are completed before loadCrafted, which comes last because it loads what the
  // lists gClasses, gModules and gGlobals point to. The arrays are static, so the stored pointers
  // outlive each test, and repeating the assignments for the next test does no harm.
  void SetUp() override {
    HostTest::SetUp();
    gGauge.properties = gProperties;
    gGauge.propertyCount = std::size(gProperties);
    gGauge.methods = gMethods;
    gGauge.methodCount = std::size(gMethods);
    gGauge.sharedProperties = gSharedProperties;
    gGauge.sharedPropertyCount = 1;
    gGauge.sharedMethods = gSharedMethods;
    gGauge.sharedMethodCount = 1;
    gModule.name = "GaugeModule";
    gModule.methods = gModuleMethods;
    gModule.methodCount = 1;
    gModule.properties = gModuleProperties;
    gModule.propertyCount = 1;
    // This is the class constructor, run for every new object, as opposed to the method named
    // Constructor that Gauge declares and a caller picks by declaration.
    gGrumpy.constructor = &refuse;
    gClasses = {&gGauge, &gGrumpy};
    gModules = {&gModule};
    gGlobals = {&gNegate};
    loadCrafted();
  }
};

// A call the test could get wrong, and what its CallError must say.
struct CallErrorRow {
  const char *what;
  std::function<void()> call;
  const char *expected;
};

// Runs every row even after one fails. The expected text needs to be only a part of the message.
// An exception other than CallError is not caught here and fails the whole test.
template <size_t N>
void expectCallErrors(const CallErrorRow (&rows)[N]) {
  for (const CallErrorRow &r : rows) {
    try {
      r.call();
      ADD_FAILURE() << r.what << ": no error";
    } catch (const xhost::CallError &e) {
      EXPECT_NE(std::string(e.what()).find(r.expected), std::string::npos)
          << r.what << "\n  expected to contain: " << r.expected << "\n  actual: " << e.what();
    }
  }
}

TEST_F(CallTest, CallsByDeclarationWithoutRegardToCase) {
  // The parameter is called n here and level in the declaration: names do not count in the match,
  // only the method name and the parameter types.
  xhost::Object g = host().newObject("GAUGE", "constructor(n as integer)", int64_t{5});
  EXPECT_EQ(g.property<int64_t>("level"), 5);
  g.setProperty("Scale", 1.25);
  EXPECT_EQ(g.call<double>("width() AS double"), 2.5);
  // Overloads are told apart by their parameter types.
  EXPECT_EQ(g.call<int64_t>("Add(a as Integer, b as Integer)", int64_t{2}, int64_t{3}), 5);
  EXPECT_EQ(g.call<double>("Add(a as Double, b as Double)", 2.0, 3.0), 5.5);
  EXPECT_EQ(g.call<xhost::String>("Name").bytes(), "gauge");
  xhost::Object made =
      host().callShared<xhost::Object>("Gauge", "Make(level as Integer)", int64_t{9});
  EXPECT_EQ(made.className(), "Gauge");
  EXPECT_EQ(made.property<int64_t>("Level"), 9);
  EXPECT_EQ(made.refCount(), 1);
  EXPECT_EQ(host().callGlobal<int32_t>("twice(x as int32)", int32_t{21}), 42);
  EXPECT_EQ(host().callGlobal<float>("Negate(x as Single)", 1.5f), -1.5f);
  host().setSharedProperty("Gauge", "Count", int64_t{3});
  EXPECT_EQ(host().sharedProperty<int64_t>("gauge", "count"), 3);
  host().setModuleProperty("Mode", RBBoolean{1});
  EXPECT_EQ(host().moduleProperty<RBBoolean>("mode"), 1);
}

TEST_F(CallTest, SignatureMismatchIsACallError) {
  xhost::Object g = host().newObject("Gauge");
  // The C++ types are checked exactly, without conversion: the plain literal 1 is an int and is
  // refused where int64_t is declared. Each lambda runs only inside expectCallErrors, so building
  // the table raises nothing.
  const CallErrorRow rows[] = {
      {"result type", [&] { g.call<int64_t>("Width"); },
       "the result: the call takes int64_t, the declaration gives double"},
      {"argument type", [&] { g.call<int64_t>("Add(x as Integer, y as Integer)", 1, int64_t{2}); },
       "argument 1: the call passes int32_t, the declaration takes int64_t"},
      {"argument count", [&] { g.call<double>("Add(x as Double, y as Double)", 1.0); },
       "the call passes 1 arguments, the declaration takes 2"},
      {"no such overload", [&] { g.call<double>("Add(x as Single, y as Single)", 1.0f, 1.0f); },
       "no method matching \"Add(x as Single, y as Single)\"; declared with that name: "
       "\"Add(x as Integer, y as Integer) as Integer\" \"Add(x as Double, y as Double) as "
       "Double\""},
      {"written result", [&] { g.call<int64_t>("Width() as Integer"); },
       "the call expects a result as Integer, the declaration gives Double"},
      {"string as object", [&] { g.call<xhost::Object>("Name"); },
       "the call takes REALobject / xhost::Object, the declaration gives REALstring / "
       "xhost::String"},
      {"property type", [&] { g.property<double>("Level"); },
       "Gauge.Level is declared as Integer (int64_t); the call reads double"},
      {"read-only", [&] { g.setProperty("Frozen", int64_t{1}); }, "Gauge.Frozen is read-only"},
      {"nil object", [&] { xhost::Object().call("Width"); }, "on a nil object"},
      {"global", [&] { host().callGlobal<int64_t>("Twice(x as Integer)", int64_t{1}); },
       "global methods: no method matching"},
  };
  expectCallErrors(rows);
}

// A property bound once reads and writes every object of its class as the look-up by name does,
// standard and custom accessors alike, and refuses what that refuses.
TEST_F(CallTest, BoundPropertyReadsAndWritesAsByName) {
  xhost::Object a = host().newObject("Gauge", "Constructor(level as Integer)", int64_t{4});
  xhost::Object b = host().newObject("Gauge", "Constructor(level as Integer)", int64_t{6});
  // Bound through a, yet used on b below: the binding belongs to the class and not to the object
  // it was made from.
  auto level = xhost::BoundProperty::bind<int64_t>(a, "level", "Gauge");
  auto label = xhost::BoundProperty::bind<xhost::String>(a, "Label", {});
  auto scale = xhost::BoundProperty::bind<double>(a, "Scale", {});
  EXPECT_EQ(level.read<int64_t>(a), 4);
  EXPECT_EQ(level.read<int64_t>(b), 6);
  level.write(b, int64_t{8});
  EXPECT_EQ(b.property<int64_t>("Level"), 8);
  scale.write(a, 0.75);
  EXPECT_EQ(a.call<double>("Width"), 1.5);
  EXPECT_EQ(scale.read<double>(a), 0.75);
  xhost::String text("gauge label");
  label.write(b, text);
  EXPECT_EQ(label.read<xhost::String>(b).bytes(), "gauge label");
  EXPECT_EQ(text.refCount(), 2);  // ours and the object's

  xhost::Object other = host().newObject("RuntimeException");
  const CallErrorRow rows[] = {
      {"no such property", [&] { xhost::BoundProperty::bind<int64_t>(a, "Depth", {}); },
       "has no property Depth"},
      {"read as another type", [&] { level.read<double>(a); },
       "Gauge.Level is declared as Integer (int64_t); the call reads double"},
      {"nil object", [&] { level.read<int64_t>(xhost::Object()); }, "of a nil object"},
      {"object of another class", [&] { level.read<int64_t>(other); },
       "the class RuntimeException has no property Level"},
      {"read-only", [&] { xhost::BoundProperty::bind<int64_t>(a, "Frozen", {}).write(a, 1L); },
       "Gauge.Frozen is read-only"},
  };
  expectCallErrors(rows);
}

// The raise is pending until the plugin function returns; then the caller gets it, and the
// string the function returned is released, not leaked.
TEST_F(CallTest, PendingExceptionReachesTheCaller) {
  xhost::Object g = host().newObject("Gauge");
  try {
    g.call<xhost::String>("Fail(m as String)", xhost::String("Out of range"));
    ADD_FAILURE() << "no HostException";
  } catch (const xhost::HostException &e) {
    EXPECT_EQ(e.className(), "OutOfBoundsException");
    EXPECT_EQ(e.message(), "Out of range");
    EXPECT_EQ(e.errorNumber(), 7);
    EXPECT_EQ(e.exception().refCount(), 1);  // the host's pending reference went to the handle
  }
  // The caught exception's handle is gone once the catch block ends, so the object can be counted
  // only after it. No live strings means that the message, its copy in the exception and the
  // dropped result were all released.
  EXPECT_EQ(host().liveObjects("OutOfBoundsException"), 0);
  EXPECT_EQ(host().liveStrings(), 0);
  // The same call through the raw result type: the discarded result is released too.
  EXPECT_THROW(g.call<REALstring>("Fail(m as String)", xhost::String("again")),
               xhost::HostException);
  EXPECT_EQ(host().liveStrings(), 0);
}

TEST_F(CallTest, RaiseInAConstructorFailsTheNew) {
  try {
    host().newObject("Grumpy");
    ADD_FAILURE() << "no HostException";
  } catch (const xhost::HostException &e) {
    EXPECT_EQ(e.className(), "UnsupportedOperationException");
  }
  // One object was made although New failed, so the raise came after the allocation; the next
  // check shows that this object was released again.
  EXPECT_EQ(host().objectsMade("Grumpy"), 1);
  EXPECT_EQ(host().liveObjects("Grumpy"), 0);
}

TEST_F(CallTest, PropertyEntryPointsAnswerFalseWhenTheyCannot) {
  xhost::Object g = host().newObject("Gauge");
  xhost::String label("dial");
  ASSERT_TRUE(api.REALSetPropValueString(g.get(), "label", label.get()));
  EXPECT_EQ(label.refCount(), 2);  // the standard accessor holds its own reference
  REALstring out = nullptr;
  ASSERT_TRUE(api.REALGetPropValueString(g.get(), "Label", &out));
  // The getter hands over a reference of its own, and adopt takes charge of it without adding
  // another.
  EXPECT_EQ(xhost::String::adopt(out).bytes(), "dial");
  RBInteger n = 0;
  // The calls run while the table is initialised, in row order, and the loop only compares their
  // stored answers.
  struct Row {
    const char *what;
    RBBoolean answer;
  } rows[] = {
      {"nil object", api.REALSetPropValueInteger(nullptr, "Level", 1)},
      {"unknown property", api.REALSetPropValueInteger(g.get(), "Nothing", 1)},
      {"wrong type", api.REALSetPropValueInteger(g.get(), "Label", 1)},
      {"no setter", api.REALSetPropValueInteger(g.get(), "Frozen", 1)},
      {"nil out", api.REALGetPropValueInteger(g.get(), "Level", nullptr)},
      {"string of integer", api.REALGetPropValueString(g.get(), "Level", &out)},
  };
  for (const Row &r : rows) EXPECT_EQ(r.answer, 0) << r.what;
  EXPECT_TRUE(api.REALGetPropValueInteger(g.get(), "Frozen", &n));
  // Still zero: the data of a new object starts cleared, and the refused write above left it
  // alone.
  EXPECT_EQ(n, 0);
  // The access runs in a child process, so the abort does not end the test program. The 8 bytes
  // from 40 would reach 48, beyond the 32 the class has.
  EXPECT_DEATH(api.REALSetPropValueInteger(g.get(), "Broken", 1),
               "Gauge.Broken: standard accessor at offset 40, size 8, outside the 32 bytes");
}

}  // namespace
}  // namespace hosttest

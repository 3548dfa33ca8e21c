// The typed message send: nil receivers, unknown selectors, the type check, and the method
// cache's answers after methods are added.
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cocoa_test.h"

namespace {

using namespace cocoa_test;

struct Rect {
  double x, y, w, h;
};
struct Size {
  double w, h;
};

}  // namespace

template <>
struct cocoa::type_encoding<Rect> {
  static constexpr char value[] = "{CGRect={CGPoint=dd}{CGSize=dd}}";
};
template <>
struct cocoa::type_encoding<Size> {
  static constexpr char value[] = "{CGSize=dd}";
};

namespace {

int g_calls = 0;

int answer_int(id, SEL) {
  return ++g_calls, 42;
}
double answer_double(id, SEL) {
  return ++g_calls, 2.5;
}
Rect answer_rect(id, SEL) {
  return ++g_calls, Rect{1, 2, 3, 4};
}
void take_bool(id, SEL, BOOL b) {
  g_calls += b;
}
void take_object(id, SEL, id o) {
  g_calls += o != nil;
}
void take_cstring(id, SEL, const char *s) {
  g_calls += s != nullptr;
}
void take_integer(id, SEL, NSInteger n) {
  g_calls += static_cast<int>(n);
}
void take_size(id, SEL, Size s) {
  g_calls += static_cast<int>(s.w + s.h);
}
double answer_double_arg(id, SEL, double d) {
  return ++g_calls, d * 2;
}

// A run-time class with one method per shape the tests send. Made once per process.
Class probe_class() {
  static Class probe = [] {
    Class c = objc_allocateClassPair(cls("NSObject"), "MsgSendProbe", 0);
    struct Row {
      const char *selector;
      IMP imp;
      const char *types;
    };
    const Row rows[] = {
        {"answerInt", reinterpret_cast<IMP>(answer_int), "i16@0:8"},
        {"answerDouble", reinterpret_cast<IMP>(answer_double), "d16@0:8"},
        {"answerRect", reinterpret_cast<IMP>(answer_rect),
         "{CGRect={CGPoint=dd}{CGSize=dd}}16@0:8"},
        {"answerFlatRect", reinterpret_cast<IMP>(answer_rect), "{NSRect=dddd}16@0:8"},
        {"takeBool:", reinterpret_cast<IMP>(take_bool), "v20@0:8c16"},
        {"takeObject:", reinterpret_cast<IMP>(take_object), "v24@0:8@16"},
        {"takeCString:", reinterpret_cast<IMP>(take_cstring), "Vv24@0:8r*16"},
        {"setCount:", reinterpret_cast<IMP>(take_integer), "v24@0:8q16"},
        {"setSize:", reinterpret_cast<IMP>(take_size), "v32@0:8{CGSize=dd}16"},
        {"twice:", reinterpret_cast<IMP>(answer_double_arg), "d@:d"},
    };
    for (const Row &r : rows) class_addMethod(c, sel(r.selector), r.imp, r.types);
    objc_registerClassPair(c);
    return c;
  }();
  return probe;
}

class MessageSend : public CocoaTest {
 protected:
  void SetUp() override {
    CocoaTest::SetUp();
    probe_ = cocoa::send<id>(probe_class(), sel("new"));
    g_calls = 0;
  }
  void TearDown() override {
    objc_release(probe_);
    CocoaTest::TearDown();
  }
  id probe_ = nil;
};

TEST_F(MessageSend, NilReceiverAnswersZeroAndRunsNothing) {
  id none = nil;
  EXPECT_EQ(cocoa::send<int>(none, sel("answerInt")), 0);
  EXPECT_EQ(cocoa::send<double>(none, sel("answerDouble")), 0.0);
  Rect r = cocoa::send<Rect>(none, sel("answerRect"));
  EXPECT_EQ(r.x + r.y + r.w + r.h, 0.0);
  EXPECT_EQ(cocoa::send<id>(none, sel("noSuchSelectorAnywhere")), nil);  // no raise either
  EXPECT_EQ(cocoa::send<long>(nil, sel("answerInt")), 0L);
  EXPECT_EQ((cocoa::send_variadic<id, id>(nil, sel("stringWithFormat:"), nil, 1)), nil);
  EXPECT_EQ(g_calls, 0);

  // The same messages to a real receiver do run.
  EXPECT_EQ(cocoa::send<int>(probe_, sel("answerInt")), 42);
  EXPECT_EQ(cocoa::send<double>(probe_, sel("answerDouble")), 2.5);
  r = cocoa::send<Rect>(probe_, sel("answerRect"));
  EXPECT_EQ(r.h, 4.0);
  EXPECT_EQ(g_calls, 3);
}

// Each row sends a message whose C++ types differ in spelling from the registered encoding
// but are passed alike, so the check must let it through.
TEST_F(MessageSend, CompatibleTypesPassTheCheck) {
  struct Row {
    const char *what;
    std::function<void(id)> send;
    int calls;
  };
  const Row rows[] = {
      {"bool for BOOL", [](id o) { cocoa::send<void>(o, sel("takeBool:"), true); }, 1},
      {"void* for id",
       [](id o) { cocoa::send<void>(o, sel("takeObject:"), static_cast<void *>(o)); }, 1},
      {"nil for id", [](id o) { cocoa::send<void>(o, sel("takeObject:"), nil); }, 0},
      {"qualifiers skipped", [](id o) { cocoa::send<void>(o, sel("takeCString:"), "text"); }, 1},
      {"unsigned long for q", [](id o) { cocoa::send<void>(o, sel("setCount:"), 3UL); }, 3},
      {"nested struct for flat", [](id o) { (void)cocoa::send<Rect>(o, sel("answerFlatRect")); },
       1},
      {"record argument",
       [](id o) {
         cocoa::send<void>(o, sel("setSize:"), Size{1, 2});
       },
       3},
      {"encoding without offsets",
       [](id o) { EXPECT_EQ(cocoa::send<double>(o, sel("twice:"), 1.5), 3.0); }, 1},
  };
  for (const Row &row : rows) {
    g_calls = 0;
    row.send(probe_);
    EXPECT_EQ(g_calls, row.calls) << row.what;
  }
}

TEST_F(MessageSend, MismatchedTypesStopTheProcessNamingBothEncodings) {
  EXPECT_DEATH(cocoa::send<void>(probe_, sel("setCount:"), 5),
               "typed send does not match the method: -\\[MsgSendProbe setCount:\\] is "
               "registered as \"v24@0:8q16\" but the caller's types are \"v@:i\"");
  EXPECT_DEATH((void)cocoa::send<float>(probe_, sel("answerDouble")),
               "-\\[MsgSendProbe answerDouble\\] is registered as \"d16@0:8\" but the caller's "
               "types are \"f@:\"");
  EXPECT_DEATH(cocoa::send<void>(probe_, sel("setSize:"), Rect{}),
               "-\\[MsgSendProbe setSize:\\].*\"v@:\\{CGRect=\\{CGPoint=dd\\}\\{CGSize=dd\\}\\}\"");
  EXPECT_DEATH((void)cocoa::send<id>(probe_class(), sel("new"), 1),
               "\\+\\[MsgSendProbe new\\] is registered as \"@16@0:8\"");
}

TEST_F(MessageSend, UnknownSelectorRaisesInvalidArgumentWithCocoasReason) {
  char instanceReason[128], classReason[128];
  snprintf(instanceReason, sizeof instanceReason,
           "-[MsgSendProbe frobnicate:]: unrecognized selector sent to instance %p",
           static_cast<void *>(probe_));
  snprintf(classReason, sizeof classReason,
           "+[MsgSendProbe frobnicate]: unrecognized selector sent to class %p",
           static_cast<void *>(probe_class()));
  struct Row {
    std::function<void()> send;
    std::string reason;
  };
  const Row rows[] = {
      {[&] { cocoa::send<void>(probe_, sel("frobnicate:"), nil); }, instanceReason},
      {[&] { cocoa::send<void>(probe_class(), sel("frobnicate")); }, classReason},
  };
  cocoa::testing::capture_log(true);
  for (const Row &row : rows) {
    cocoa::testing::clear_captured_log();
    try {
      row.send();
      ADD_FAILURE() << "no exception for " << row.reason;
    } catch (const objc_thrown_exception &thrown) {
      EXPECT_EQ(utf8(cocoa::send<id>(thrown.exception, sel("name"))), "NSInvalidArgumentException");
      EXPECT_EQ(utf8(cocoa::send<id>(thrown.exception, sel("reason"))), row.reason);
    }
    // The real platform logs the reason just before it raises.
    EXPECT_EQ(cocoa::testing::captured_log(), std::vector<std::string>{row.reason});
  }
  cocoa::testing::capture_log(false);
}

TEST_F(MessageSend, VariadicMethodsTakeTheirArgumentsThroughTheEllipsis) {
  id made = cocoa::send_variadic<id, id>(cls("NSString"), sel("stringWithFormat:"),
                                         str("%d-%@-%s-%.1f"), 7, str("obj"), "c", 2.25);
  EXPECT_EQ(utf8(made), "7-obj-c-2.2");
}

// ---- Methods added after the classes were sent messages: every cache that answered before
// (with a method or with NO) answers with the new method at the next send.

int answer_one(id, SEL) {
  return 1;
}
int answer_two(id, SEL) {
  return 2;
}
int answer_three(id, SEL) {
  return 3;
}

BOOL responds(id receiver, const char *selector) {
  return cocoa::send<BOOL>(receiver, sel("respondsToSelector:"), sel(selector));
}

// A class pair made at run time under NSObject, and a subclass of it; each test uses its own
// names, so the caches start out knowing nothing of them.
struct LateClasses {
  Class base;
  Class sub;
  explicit LateClasses(const std::string &name) {
    base = objc_allocateClassPair(cls("NSObject"), (name + "Base").c_str(), 0);
    objc_registerClassPair(base);
    sub = objc_allocateClassPair(base, (name + "Sub").c_str(), 0);
    objc_registerClassPair(sub);
  }
};

TEST_F(MessageSend, MethodsAddedLaterReachEveryCacheThatAnsweredBefore) {
  LateClasses late("CacheLate");
  id object = cocoa::send<id>(late.sub, sel("new"));
  // Cached answers first: NO for the selectors to come, a method for one that exists.
  EXPECT_FALSE(responds(object, "lateAnswer"));
  EXPECT_FALSE(responds(as_id(late.sub), "lateClassAnswer"));
  EXPECT_FALSE(responds(as_id(late.sub), "lateRootAnswer"));
  EXPECT_FALSE(class_respondsToSelector(late.sub, sel("lateAnswer")));
  EXPECT_TRUE(responds(object, "hash"));

  // An instance method on the superclass, a class method on its metaclass.
  ASSERT_TRUE(
      class_addMethod(late.base, sel("lateAnswer"), reinterpret_cast<IMP>(answer_one), "i16@0:8"));
  ASSERT_TRUE(class_addMethod(object_getClass(as_id(late.base)), sel("lateClassAnswer"),
                              reinterpret_cast<IMP>(answer_two), "i16@0:8"));
  EXPECT_TRUE(responds(object, "lateAnswer"));
  EXPECT_TRUE(class_respondsToSelector(late.sub, sel("lateAnswer")));
  EXPECT_EQ(cocoa::send<int>(object, sel("lateAnswer")), 1);
  EXPECT_TRUE(responds(as_id(late.sub), "lateClassAnswer"));
  EXPECT_EQ(cocoa::send<int>(late.sub, sel("lateClassAnswer")), 2);
  EXPECT_FALSE(responds(object, "lateClassAnswer")) << "a class method is not an instance's";

  // An override in the subclass wins over the superclass's method it had cached.
  ASSERT_TRUE(
      class_addMethod(late.sub, sel("lateAnswer"), reinterpret_cast<IMP>(answer_three), "i16@0:8"));
  EXPECT_EQ(cocoa::send<int>(object, sel("lateAnswer")), 3);
  id baseObject = cocoa::send<id>(late.base, sel("new"));
  EXPECT_EQ(cocoa::send<int>(baseObject, sel("lateAnswer")), 1);

  // A category on the root class: instances and class objects (whose metaclass chain ends in
  // the root) answer it.
  ASSERT_TRUE(class_addMethod(cls("NSObject"), sel("lateRootAnswer"),
                              reinterpret_cast<IMP>(answer_two), "i16@0:8"));
  EXPECT_TRUE(responds(as_id(late.sub), "lateRootAnswer"));
  EXPECT_EQ(cocoa::send<int>(late.sub, sel("lateRootAnswer")), 2);
  EXPECT_EQ(cocoa::send<int>(object, sel("lateRootAnswer")), 2);

  // Replacing the implementation of a cached method, and replacing where only the superclass
  // had one (which adds the method to the class).
  EXPECT_EQ(class_replaceMethod(late.sub, sel("lateAnswer"), reinterpret_cast<IMP>(answer_one),
                                "i16@0:8"),
            reinterpret_cast<IMP>(answer_three));
  EXPECT_EQ(cocoa::send<int>(object, sel("lateAnswer")), 1);
  EXPECT_EQ(class_replaceMethod(object_getClass(as_id(late.sub)), sel("lateClassAnswer"),
                                reinterpret_cast<IMP>(answer_three), "i16@0:8"),
            nullptr);
  EXPECT_EQ(cocoa::send<int>(late.sub, sel("lateClassAnswer")), 3);
  EXPECT_EQ(cocoa::send<int>(late.base, sel("lateClassAnswer")), 2);
  objc_release(baseObject);
  objc_release(object);
}

TEST_F(MessageSend, AReplacedEncodingIsCheckedAgainForSignaturesThatPassedBefore) {
  LateClasses late("CacheRetyped");
  ASSERT_TRUE(
      class_addMethod(late.base, sel("retyped"), reinterpret_cast<IMP>(answer_one), "i16@0:8"));
  id object = cocoa::send<id>(late.sub, sel("new"));
  EXPECT_EQ(cocoa::send<int>(object, sel("retyped")), 1);  // passes, and is remembered
  class_replaceMethod(late.base, sel("retyped"), reinterpret_cast<IMP>(answer_two), "q16@0:8");
  EXPECT_DEATH((void)cocoa::send<int>(object, sel("retyped")),
               "-\\[CacheRetypedSub retyped\\] is registered as \"q16@0:8\"");
  EXPECT_EQ(cocoa::send<long>(object, sel("retyped")), 2);
  objc_release(object);
}

// Sends and respondsToSelector: on other threads while methods are added: each answer is the
// one before or after the addition, never a wrong method or a crash (run under the sanitizers,
// races show there).
TEST_F(MessageSend, SendsOnOtherThreadsWhileMethodsAreAdded) {
  LateClasses late("CacheThreads");
  ASSERT_TRUE(
      class_addMethod(late.base, sel("steady"), reinterpret_cast<IMP>(answer_one), "i16@0:8"));
  id object = cocoa::send<id>(late.sub, sel("new"));
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&] {
      while (!stop.load()) {
        if (cocoa::send<int>(object, sel("steady")) != 1) ++wrong;
        const BOOL late0 = responds(object, "threadLate0");
        const int answer = late0 ? cocoa::send<int>(object, sel("threadLate0")) : 2;
        if (answer != 2) ++wrong;
      }
    });
  }
  char name[32];
  for (int i = 0; i < 200; ++i) {
    snprintf(name, sizeof name, "threadLate%d", i);
    class_addMethod(i % 2 == 0 ? late.base : object_getClass(as_id(late.sub)), sel(name),
                    reinterpret_cast<IMP>(answer_two), "i16@0:8");
  }
  stop.store(true);
  for (std::thread &t : senders) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_TRUE(responds(object, "threadLate0"));
  objc_release(object);
}

}  // namespace

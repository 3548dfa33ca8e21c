// What the host offers plugin code that builds FolderItems and MemoryBlocks: the global method
// GetTrueFolderItem, the call inside the host's exception handling, the MemoryBlock constructor,
// and the configuration that takes each of them away or makes them fail.
#include "host_fixture.h"
#include "xhost/calls.h"
#include "xhost/folder_item.h"
#include "xhost/memory_block.h"

namespace hosttest {
namespace {

// Looked up with REALLoadFrameworkMethod, while the two constructor declarations below are looked
// up on an object.
constexpr const char *kGetTrueFolderItem =
    "GetTrueFolderItem(path As String, pathMode As Integer) As FolderItem";
constexpr const char *kModeConstructor = "Constructor(path As String, pathMode As Integer = 0)";
constexpr const char *kSizeConstructor = "Constructor(bytes as Integer)";

using ModeConstructorFn = void (*)(REALobject, REALstring, RBInteger);
using SizeConstructorFn = void (*)(REALobject, RBInteger);

// A plugin function run through the guarded call: constructs a FolderItem, then notes that it
// got past the constructor.
struct Construction {
  Entries *api;
  const char *path;
  // Filled before the constructor runs, so the test can release the object even when the
  // constructor raised and the function never finished.
  REALobject item = nullptr;
  bool pastConstructor = false;
  bool raiseItself = false;
};
void ConstructItem(void *parameter) {
  auto *c = static_cast<Construction *>(parameter);
  // REALnewInstance gives a reference that the test must adopt; nothing in this function releases
  // it.
  c->item = c->api->REALnewInstance("FolderItem");
  auto ctor =
      reinterpret_cast<ModeConstructorFn>(c->api->REALLoadObjectMethod(c->item, kModeConstructor));
  // A handle rather than a bare REALstring, so the string is released when the constructor raises
  // and unwinds this function; otherwise it would show in the balance at the end of the test.
  xhost::String path(c->path);
  // REALRaiseException returns to its caller, so the function's own reference to e is dropped here
  // and the constructor below still runs. The host keeps the exception alive until the guarded
  // call hands it back.
  if (c->raiseItself) {
    REALobject e = c->api->REALnewInstance("RuntimeException");
    c->api->REALRaiseException(e);
    c->api->REALUnlockObject(e);
  }
  ctor(c->item, path.get(), xhost::kPathModeNative);
  c->pastConstructor = true;
}

class GuardedCallTest : public HostTest {
 protected:
  std::string pathOf(REALobject owned) {
    xhost::Object item = xhost::Object::adopt(owned);
    return item ? xhost::folderItemPath(item) : "<nil>";
  }
  // Answers null when the configuration withholds the method. The null first argument stands where
  // an object lookup would name its object.
  REALGetTrueFolderItemFn getTrueFolderItem() {
    return reinterpret_cast<REALGetTrueFolderItemFn>(
        api.REALLoadFrameworkMethod(nullptr, kGetTrueFolderItem));
  }
  // Runs the guarded call from inside a call from the host, as a plugin function does.
  REALobject guarded(Construction &c) {
    // The scope is the outer call from the host. It must stay empty after the guarded call,
    // because the exception is returned instead; the caller owns that reference and has to adopt
    // it.
    xhost::detail::CallScope scope;
    REALobject e = api.REALCallFunctionWithExceptionHandler(&ConstructItem, &c);
    EXPECT_FALSE(scope.pending()) << "the guarded call keeps what was raised inside it";
    return e;
  }
};

TEST_F(GuardedCallTest, GetTrueFolderItemReadsThePathInItsModeAndAnswersNilWithoutRaising) {
  REALGetTrueFolderItemFn get = getTrueFolderItem();
  ASSERT_NE(get, nullptr);
  struct Case {
    const char *path;
    RBInteger mode;
    const char *expected;
  };
  // Mode 3 takes the path as it is, mode 1 also tidies "/a//b/" to "/a/b", and mode 2 decodes a
  // URL. A relative path, a plain path in mode 2 and the unknown mode 7 give nil with nothing
  // pending, where the constructors raise for the same kinds of input.
  for (const Case &c : {Case{"/a/b c", 3, "/a/b c"}, Case{"/a//b/", 1, "/a/b"},
                        Case{"file:///a/b%20c", 2, "/a/b c"}, Case{"relative", 3, "<nil>"},
                        Case{"/a", 2, "<nil>"}, Case{"/a", 7, "<nil>"}}) {
    xhost::String path(c.path);
    xhost::detail::CallScope scope;
    EXPECT_EQ(pathOf(get(path.get(), c.mode)), c.expected) << c.path << " in mode " << c.mode;
    EXPECT_FALSE(scope.pending()) << c.path;
  }
}

TEST_F(GuardedCallTest, AHostExceptionRaisedByHostCodeEndsTheFunctionAndIsHandedBack) {
  Construction refused{&api, "not/absolute"};
  xhost::Object e = xhost::Object::adopt(guarded(refused));
  ASSERT_TRUE(e);
  EXPECT_EQ(e.className(), "UnsupportedFormatException");
  EXPECT_FALSE(refused.pastConstructor) << "the raise unwinds the function";
  // Adopted for its release alone: the object was made before the constructor refused the path.
  xhost::Object unconstructed = xhost::Object::adopt(refused.item);

  Construction fine{&api, "/tmp/x"};
  // Null means that nothing was raised.
  EXPECT_EQ(guarded(fine), nullptr);
  EXPECT_TRUE(fine.pastConstructor);
  EXPECT_EQ(pathOf(fine.item), "/tmp/x");
}

TEST_F(GuardedCallTest, AnExceptionThePluginRaisesItselfDoesNotUnwindButIsHandedBack) {
  Construction c{&api, "/tmp/x"};
  c.raiseItself = true;
  xhost::Object e = xhost::Object::adopt(guarded(c));
  ASSERT_TRUE(e);
  EXPECT_EQ(e.className(), "RuntimeException");
  // The constructor finished after the raise, so the test gets both an exception and a usable
  // item.
  EXPECT_TRUE(c.pastConstructor);
  EXPECT_EQ(pathOf(c.item), "/tmp/x");
}

TEST_F(GuardedCallTest, TheMemoryBlockConstructorMakesZeroedBytes) {
  xhost::Object block = host().newObject("MemoryBlock", kSizeConstructor, int64_t{5});
  EXPECT_EQ(xhost::memoryBlockBytes(block), std::string(5, '\0'));
  EXPECT_NE(api.REALLoadObjectMethod(block.get(), kSizeConstructor), nullptr);
}

class WithheldHost : public GuardedCallTest {
 protected:
  void configure(xhost::Config &config) override {
    // Withheld names are matched like declarations: lower case works here, and "size as integer"
    // also withholds the constructor that kSizeConstructor spells with "bytes".
    config.withheldGlobalMethods = {"gettruefolderitem"};
    config.withheldMethods = {"MemoryBlock.Constructor(size as integer)",
                              "FolderItem." + std::string(kModeConstructor)};
  }
};

TEST_F(WithheldHost, WithheldGlobalMethodsAndMethodsAreNotFound) {
  EXPECT_EQ(getTrueFolderItem(), nullptr);
  // Other global methods stay available, whatever the spacing of their declaration.
  EXPECT_NE(api.REALLoadFrameworkMethod(nullptr, "LenB( s as string ) as integer"), nullptr);
  xhost::Object block = host().newObject("MemoryBlock");
  EXPECT_EQ(api.REALLoadObjectMethod(block.get(), kSizeConstructor), nullptr);
  xhost::Object item = host().newObject("FolderItem");
  EXPECT_EQ(api.REALLoadObjectMethod(item.get(), kModeConstructor), nullptr);
  // Withholding goes by the full signature, so the other FolderItem constructor is still found.
  EXPECT_NE(api.REALLoadObjectMethod(item.get(),
                                     "Constructor(path As String, pathMode As "
                                     "FolderItem.PathModes, followAlias As Boolean)"),
            nullptr);
}

class FailingHost : public GuardedCallTest {
 protected:
  void configure(xhost::Config &config) override {
    // Covers the path itself, with or without a trailing slash, and what lies below it.
    // "/unreachable2" shares the prefix but not the path component, so it is still accepted.
    config.unreachablePaths = {"/unreachable"};
    // The limit applies to the size asked for: 10 passes and 101 raises OutOfMemoryException.
    config.memoryBlockLimit = 100;
    // Each block comes out this many bytes shorter than asked, so a request for 10 gives 7.
    config.memoryBlockShortfall = 3;
  }
};

TEST_F(FailingHost, UnreachablePathsAreRefusedByConstructorsAndGetTrueFolderItem) {
  for (const char *path : {"/unreachable", "/unreachable/inside", "/unreachable/"}) {
    xhost::String text(path);
    xhost::detail::CallScope scope;
    // The same refusal shows in two ways: the global method answers null, while newFolderItem
    // throws.
    EXPECT_EQ(getTrueFolderItem()(text.get(), 3), nullptr) << path;
    EXPECT_THROW(xhost::newFolderItem(path), xhost::HostException) << path;
  }
  EXPECT_EQ(xhost::folderItemPath(xhost::newFolderItem("/unreachable2")), "/unreachable2");
}

TEST_F(FailingHost, MemoryBlocksComeOutShortAndLargeOnesRaise) {
  xhost::Object block = host().newObject("MemoryBlock", kSizeConstructor, int64_t{10});
  EXPECT_EQ(api.REALMemoryBlockGetSize(block.get()), 7);
  try {
    host().newObject("MemoryBlock", kSizeConstructor, int64_t{101});
    ADD_FAILURE() << "no exception";
  } catch (const xhost::HostException &e) {
    EXPECT_EQ(e.className(), "OutOfMemoryException");
    EXPECT_EQ(e.message(), "MemoryBlock: cannot allocate 101 bytes");
  }
}

}  // namespace
}  // namespace hosttest

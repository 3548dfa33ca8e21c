// The host class "FolderItem": made as the plugin makes it (REALnewInstance and a constructor
// found with REALLoadObjectMethod), its paths and URL, the file system as it answers Exists,
// IsFolder and TrueItem, and the paths its constructors refuse.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "host_fixture.h"
#include "xhost/calls.h"
#include "xhost/folder_item.h"

namespace hosttest {
namespace {

namespace fs = std::filesystem;

// Declarations like these are the keys for REALLoadObjectMethod. The FolderItem.PathModes and
// Boolean parameters are passed as RBInteger in FullConstructorFn.
constexpr const char *kFullConstructor =
    "Constructor(path As String, pathMode As FolderItem.PathModes, followAlias As Boolean)";
constexpr const char *kModeConstructor = "Constructor(path As String, pathMode As Integer = 0)";

using FullConstructorFn = void (*)(REALobject, REALstring, RBInteger, RBInteger);
using ItemFn = REALobject (*)(REALobject, REALstring);
using IndexFn = REALobject (*)(REALobject, RBInteger);

class FolderItemTest : public HostTest {
 protected:
  // Reads a String property and takes over the reference it hands out, so the text leaves no
  // string alive for the balance check. A null string becomes "<nil>" and one without readable
  // text "<not text>", which keeps both apart from an empty string in a failure message.
  std::string text(REALobject item, const char *property) {
    REALstring out = nullptr;
    EXPECT_TRUE(api.REALGetPropValueString(item, property, &out)) << property;
    if (!out) return "<nil>";
    return xhost::String::adopt(out).text().value_or("<not text>");
  }
  bool flag(const xhost::Object &item, const char *property) {
    return item.property<RBBoolean>(property) != 0;
  }
  // Consumes the reference it is given, so the result of a Child, TrueItem or Parent call can be
  // passed in directly and is released on return. Passing a pointer that a handle still owns would
  // release it twice.
  std::string pathOf(REALobject owned) {
    xhost::Object item = xhost::Object::adopt(owned);
    return item ? xhost::folderItemPath(item) : "<nil>";
  }
};

// A folder of the test's own, with a file, a folder and a symbolic link in it, removed at the
// end; the host itself creates nothing in it.
class FolderItemDiskTest : public FolderItemTest {
 protected:
  void SetUp() override {
    FolderItemTest::SetUp();
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/xhost-folder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // test body runs. The file is made before the folder "a", so creation order differs from the
    // name order that TrueItem is expected to follow.
    std::ofstream(root + "/b file.txt") << "x";
    fs::create_directory(root + "/a");
    fs::create_symlink(root + "/a", root + "/c link");
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload does not throw, so the base TearDown with its balance check still
    // runs. A symbolic link is removed itself and not followed.
    fs::remove_all(root, ignored);
    FolderItemTest::TearDown();
  }
  // The order of directory_iterator is unspecified, so the names are sorted to make two snapshots
  // comparable.
  std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(root)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string root;
};

TEST_F(FolderItemTest, ThePluginMakesOneWithTheFullConstructorAndReadsItsNativePath) {
  REALobject raw = api.REALnewInstance("folderitem");
  ASSERT_NE(raw, nullptr);
  // The handle owns the one reference from here on; raw stays usable as long as item lives.
  xhost::Object item = xhost::Object::adopt(raw);
  EXPECT_EQ(item.className(), "FolderItem");
  auto full = reinterpret_cast<FullConstructorFn>(api.REALLoadObjectMethod(raw, kFullConstructor));
  ASSERT_NE(full, nullptr);
  // REALnewInstance makes the object without running a declared constructor, so both properties
  // answer a null string until full() is called.
  EXPECT_EQ(text(raw, "NativePath"), "<nil>") << "not constructed yet: the empty path";
  EXPECT_EQ(text(raw, "URLPath"), "<nil>");
  xhost::String path("/Users/someone/My File.txt");
  {
    // The constructor is called through a bare function pointer, so the test opens the call scope
    // itself. raisePending() comes before the property checks, so that an exception left by the
    // constructor is reported in its own right and not as a wrong path.
    xhost::detail::CallScope scope;
    full(raw, path.get(), xhost::kPathModeNative, 0);
    scope.raisePending();
  }
  EXPECT_EQ(text(raw, "NativePath"), "/Users/someone/My File.txt");
  EXPECT_EQ(text(raw, "URLPath"), "file:///Users/someone/My%20File.txt");
  EXPECT_EQ(text(raw, "Name"), "My File.txt");
  REALclassRef ref = api.REALGetClassRef("FolderItem");
  ASSERT_NE(ref, nullptr);
  EXPECT_TRUE(api.REALObjectIsA(raw, ref));
}

TEST_F(FolderItemTest, MembersAreFoundByTheirDeclarationsOnly) {
  xhost::Object item = xhost::newFolderItem("/x");
  struct Case {
    const char *declaration;
    bool found;
  };
  // Case, parameter names and the default value do not count: the third row finds the same
  // constructor as kModeConstructor. The types, their number and the return type do, so
  // Constructor(path As String) is not found although pathMode has a default, and Child declared
  // As String is not found either. The broken text "Child(" answers null like an unknown name.
  const Case cases[] = {
      {kFullConstructor, true},
      {kModeConstructor, true},
      {"constructor(p as string, m as integer)", true},
      {"Child(name As String) As FolderItem", true},
      {"TrueItem(Index as integer) as FolderItem", true},
      {"Constructor(path As String)", false},
      {"Child(name As String) As String", false},
      {"Item(Index As Integer) As FolderItem", false},
      {"Child(", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(api.REALLoadObjectMethod(item.get(), c.declaration) != nullptr, c.found)
        << c.declaration;
  // The lookup goes by the object's class, so an object of another class answers null, as does a
  // null object.
  xhost::Object other = host().newObject("RuntimeException");
  EXPECT_EQ(api.REALLoadObjectMethod(other.get(), kModeConstructor), nullptr);
  EXPECT_EQ(api.REALLoadObjectMethod(nullptr, kModeConstructor), nullptr);
  RBInteger ignored = 0;
  EXPECT_FALSE(api.REALGetPropValueInteger(item.get(), "NativePath", &ignored))
      << "NativePath is a String";
  EXPECT_FALSE(api.REALSetPropValueString(item.get(), "NativePath", nullptr)) << "read-only";
}

TEST_F(FolderItemTest, PathsInEachModeGiveTheirNativePathURLNameAndParent) {
  struct Case {
    const char *path;
    int64_t mode;
    const char *native, *url, *name, *parent;
  };
  // URLPath depends on the disk: /usr is an existing folder and gets a trailing slash, while
  // /nowhere/deep does not exist and gets none. Doubled and trailing slashes are dropped from the
  // path. In URL mode %2F is decoded to a real separator, so "c%2Fd" ends in a folder c and the
  // name d; the scheme's case, the localhost host, the query and the fragment leave no trace in
  // the result.
  const Case cases[] = {
      {"/", xhost::kPathModeNative, "/", "file:///", "/", "<nil>"},
      {"/usr", xhost::kPathModeNative, "/usr", "file:///usr/", "usr", "/"},
      {"//nowhere//deep/", xhost::kPathModeShell, "/nowhere/deep", "file:///nowhere/deep", "deep",
       "/nowhere"},
      {"/nowhere/caf\xC3\xA9 #1", xhost::kPathModeAbsolute, "/nowhere/caf\xC3\xA9 #1",
       "file:///nowhere/caf%C3%A9%20%231", "caf\xC3\xA9 #1", "/nowhere"},
      {"file:///nowhere/a%20b/c%2Fd", xhost::kPathModeURL, "/nowhere/a b/c/d",
       "file:///nowhere/a%20b/c/d", "d", "/nowhere/a b/c"},
      {"FILE://localhost/nowhere/x?q#f", xhost::kPathModeURL, "/nowhere/x", "file:///nowhere/x",
       "x", "/nowhere"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in mode " + std::to_string(c.mode));
    xhost::Object item = xhost::newFolderItem(c.path, c.mode);
    EXPECT_EQ(text(item.get(), "NativePath"), c.native);
    EXPECT_EQ(text(item.get(), "URLPath"), c.url);
    EXPECT_EQ(text(item.get(), "Name"), c.name);
    // Parent hands out a reference of its own, which pathOf releases; for "/" it is null and reads
    // as "<nil>".
    REALobject parent = item.property<REALobject>("Parent");
    EXPECT_EQ(pathOf(parent), c.parent);
  }
}

TEST_F(FolderItemTest, TheConstructorsRefuseWhatIsNoAbsolutePath) {
  struct Case {
    const char *path;
    int64_t mode;
    const char *message;
  };
  // The messages carry the mode as a number: 3 for kPathModeNative and 2 for kPathModeURL. "%2" is
  // an escape cut short and "%zz" has no hex digits; both are refused rather than kept as literal
  // text. For 4 and -1 the mode itself is rejected, although "/a" is a fine native path.
  const Case cases[] = {
      {"", xhost::kPathModeNative, "FolderItem: \"\" is no absolute path in mode 3"},
      {"relative/file", xhost::kPathModeNative,
       "FolderItem: \"relative/file\" is no absolute path in mode 3"},
      {"/a", xhost::kPathModeURL, "FolderItem: \"/a\" is no absolute path in mode 2"},
      {"http://host/a", xhost::kPathModeURL,
       "FolderItem: \"http://host/a\" is no absolute path in mode 2"},
      {"file://otherhost/a", xhost::kPathModeURL,
       "FolderItem: \"file://otherhost/a\" is no absolute path in mode 2"},
      {"file:///a%2", xhost::kPathModeURL,
       "FolderItem: \"file:///a%2\" is no absolute path in mode 2"},
      {"file:///a%zz", xhost::kPathModeURL,
       "FolderItem: \"file:///a%zz\" is no absolute path in mode 2"},
      {"/a", 4, "FolderItem: unknown path mode 4"},
      {"/a", -1, "FolderItem: unknown path mode -1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in mode " + std::to_string(c.mode));
    try {
      xhost::newFolderItem(c.path, c.mode);
      // Reached when the constructor accepted the path; a HostException skips it.
      ADD_FAILURE() << "no exception";
    } catch (const xhost::HostException &e) {
      EXPECT_EQ(e.className(), "UnsupportedFormatException");
      EXPECT_EQ(e.message(), c.message);
    }
  }
  // Code that handles RuntimeException must also catch this class, so the inheritance is checked
  // through the class reference.
  REALclassRef runtime = api.REALGetClassRef("RuntimeException");
  xhost::Object e = host().newObject("UnsupportedFormatException");
  EXPECT_TRUE(api.REALObjectIsA(e.get(), runtime));
}

TEST_F(FolderItemTest, ChildNamesOneLevelDownAndNilForNamesThatAreNoName) {
  xhost::Object root = xhost::newFolderItem("/");
  xhost::Object dir = xhost::newFolderItem("/nowhere");
  // Never constructed, so it has no path to which a child name could be added.
  xhost::Object blank = xhost::Object::adopt(api.REALnewInstance("FolderItem"));
  // Looked up once on dir and then called on root and blank too: the function belongs to the class
  // and takes its object as the first argument.
  auto child = reinterpret_cast<ItemFn>(
      api.REALLoadObjectMethod(dir.get(), "Child(name As String) As FolderItem"));
  ASSERT_NE(child, nullptr);
  // The item is held by reference, so the table takes no host references; the three handles above
  // outlive it.
  struct Case {
    const xhost::Object &item;
    const char *name;
    const char *expected;
  };
  const Case cases[] = {
      {root, "etc", "/etc"}, {dir, "x y", "/nowhere/x y"}, {dir, "", "<nil>"},
      {dir, "a/b", "<nil>"}, {blank, "a", "<nil>"},
  };
  for (const Case &c : cases) {
    xhost::String name(c.name);
    EXPECT_EQ(pathOf(child(c.item.get(), name.get())), c.expected) << c.name;
  }
}

TEST_F(FolderItemDiskTest, ExistsIsFolderAndTrueItemReadTheFileSystemAndChangeNothing) {
  const std::vector<std::string> before = entries();
  struct Case {
    std::string path;
    bool exists, folder;
    std::string url;
  };
  // The link counts as a folder because its target is one, and its URL gets the trailing slash,
  // but the path keeps the link's own name. The missing entry still makes a valid item, with both
  // flags false.
  const Case cases[] = {
      {root, true, true, "file://" + root + "/"},
      {root + "/a", true, true, "file://" + root + "/a/"},
      {root + "/b file.txt", true, false, "file://" + root + "/b%20file.txt"},
      {root + "/c link", true, true, "file://" + root + "/c%20link/"},
      {root + "/missing", false, false, "file://" + root + "/missing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    xhost::Object item = xhost::newFolderItem(c.path);
    EXPECT_EQ(flag(item, "Exists"), c.exists);
    EXPECT_EQ(flag(item, "IsFolder"), c.folder);
    EXPECT_EQ(text(item.get(), "URLPath"), c.url);
  }
  xhost::Object dir = xhost::newFolderItem(root);
  auto trueItem = reinterpret_cast<IndexFn>(
      api.REALLoadObjectMethod(dir.get(), "TrueItem(Index As Integer) As FolderItem"));
  ASSERT_NE(trueItem, nullptr);
  // Indexes start at 1 and follow the sorted names. With three entries, 1 to 3 give items, while 0
  // and 4 fall outside and give nil.
  EXPECT_EQ(pathOf(trueItem(dir.get(), 0)), "<nil>");
  EXPECT_EQ(pathOf(trueItem(dir.get(), 1)), root + "/a");
  EXPECT_EQ(pathOf(trueItem(dir.get(), 2)), root + "/b file.txt");
  EXPECT_EQ(pathOf(trueItem(dir.get(), 3)), root + "/c link");
  EXPECT_EQ(pathOf(trueItem(dir.get(), 4)), "<nil>");
  xhost::Object file = xhost::newFolderItem(root + "/b file.txt");
  EXPECT_EQ(pathOf(trueItem(file.get(), 1)), "<nil>") << "a file has no entries";
  // Even the parent folder is absent here; making the item must neither fail nor create it.
  xhost::Object missing = xhost::newFolderItem(root + "/missing/deeper");
  EXPECT_FALSE(flag(missing, "Exists"));
  EXPECT_EQ(entries(), before) << "the host created or removed something";
}

TEST_F(FolderItemTest, ALeakedItemShowsInTheBalanceAndItsPathGoesWithIt) {
  // In this style the death test's child process runs the test binary again up to the EXPECT_DEATH
  // statement, instead of going on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  xhost::Object item = xhost::newFolderItem("/kept");
  REALobject raw = item.get();
  // The second reference keeps the object alive after item.reset(). No handle holds it any more,
  // so the balance reports it as leaked, and its path can still be read.
  api.REALLockObject(raw);
  item.reset();
  EXPECT_EQ(host().balance().text(), "1 FolderItem");
  EXPECT_EQ(text(raw, "NativePath"), "/kept");
  // Drops the last reference. From here raw points at a dead object, which the host still
  // recognises and names when the property is read.
  api.REALUnlockObject(raw);
  EXPECT_TRUE(host().balance().clean());
  EXPECT_DEATH(text(raw, "NativePath"), "dead FolderItem");
  // The helper throws for an object of another class and for an empty handle, where the entry
  // points would answer null or false.
  EXPECT_THROW(xhost::folderItemPath(host().newObject("RuntimeException")), xhost::CallError);
  EXPECT_THROW(xhost::folderItemPath(xhost::Object()), xhost::CallError);
}

}  // namespace
}  // namespace hosttest

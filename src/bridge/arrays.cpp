// arrays.cpp: the element read of host arrays and its one-time self-test.
#include "bridge/arrays.h"

#include "plugin/diagnostics.h"
#include "plugin/host_api.h"

bool ArrayAccessTested = false;
bool ArrayAccessSuccess = false;

namespace {

// The layout of the host's array object that the direct read relies on, in bytes from the start of
// the object. The self-test checks it on a fresh array before any direct read.
constexpr size_t kRefCountOffset = 24;    // signed 64-bit, 1 for a fresh array
constexpr size_t kStorageOffset = 56;     // pointer to the elements, element 0 first
constexpr size_t kDimensionsOffset = 64;  // 64-bit from 2021.0 on, 32-bit before
constexpr double kWideArrayHost = 2021.0;
size_t UpperBoundFieldOffset() {  // signed 32-bit
  return rbversion_rbversion >= kWideArrayHost ? 84 : 76;
}

// The test array: an Integer array of 1235 elements, two of them written.
constexpr RBInteger kTestUpperBound = 1234;
constexpr RBInteger kTestValue0 = 12345;
constexpr RBInteger kTestValue9 = 123456;

template <class T>
T ReadAt(const void *base, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char *>(base) + offset, sizeof value);
  return value;
}

void *ElementStorage(REALarray array) {
  return ReadAt<void *>(array, kStorageOffset);
}

// Step 1 of every element read and write: the index against the current upper bound. An index past
// it (or below 0, which the storage would be read before) raises the out-of-bounds host exception
// with the current element count.
bool IndexInBounds(REALarray array, RBInteger index) {
  RBInteger upperBound = ArrayUBound(array);
  if (index < 0 || upperBound < index) {
    RaiseOutOfBoundsException(index, upperBound + 1);
    return false;
  }
  return true;
}

// A string or object read from the storage is held once more, so that it is owned like the host's
// answer.
template <class T>
void Hold(T) {}
void Hold(REALstring string) {
  if (string) host::REALLockString(string);
}
void Hold(REALobject object) {
  if (object) host::REALLockObject(object);
}

// The element read for an element of type T, whose width in the storage is sizeof(T).
template <class T, class HostRead>
T ReadElement(REALarray array, RBInteger index, HostRead &&hostRead) {
  if (!array) return T{};
  if (!IndexInBounds(array, index)) return T{};
  if (!ArrayAccessTested) RunArrayAccessTest();
  if (ArrayAccessSuccess) {
    if (void *storage = ElementStorage(array)) {
      T value = ReadAt<T>(storage, static_cast<size_t>(index) * sizeof(T));
      Hold(value);
      return value;
    }
  }
  return hostRead(array, index);
}

// The host path through a read procedure: the entry answers the array's procedure, which is called
// with (array, index). A missing entry or procedure gives zero.
template <class T, class Entry>
T ReadByProcedure(Entry &entry, REALarray array, RBInteger index) {
  void *procedure = entry(array);
  if (!procedure) return T{};
  return reinterpret_cast<T (*)(REALarray, RBInteger)>(procedure)(array, index);
}

template <class T, class Entry>
T ReadElementByProcedure(Entry &entry, REALarray array, RBInteger index) {
  return ReadElement<T>(array, index,
                        [&](REALarray a, RBInteger i) { return ReadByProcedure<T>(entry, a, i); });
}

// Writes value to element index through the array's write procedure, after the bounds check; only
// the self-test writes, while direct access is still off.
void WriteInteger(REALarray array, RBInteger index, RBInteger value) {
  if (!IndexInBounds(array, index)) return;
  void *procedure = host::REALSetArrayValueInteger(array);
  if (!procedure) return;
  reinterpret_cast<REALArraySetIntegerProc>(procedure)(array, value, index);
}

void Fail(const char *what) {
  if (DebuggingEnabled) LogMessageX("%s%s", kDebugPrefix, what);
}
void Fail(const char *what, long long found) {
  if (DebuggingEnabled) LogMessageX("%s%s %lld", kDebugPrefix, what, found);
}

}  // namespace

RBInteger ArrayUBound(REALarray array) {
  if (!array) return -1;
  return host::REALGetArrayUBound(array);
}

void RunArrayAccessTest() {
  if (DebuggingEnabled) LogMessageX("%s%s %f", kDebugPrefix, "TestArray", rbversion_rbversion);
  // Both first, so that the test's own reads go to the host and it never runs twice.
  ArrayAccessTested = true;
  ArrayAccessSuccess = false;
  REALarray array = host::REALCreateArray(kREALarrayTypeInteger, kTestUpperBound);
  TestArray(array);
  if (array) host::REALUnlockObject(array);
}

void TestArray(REALarray array) {
  if (!array) return Fail("Failed to allocate array");
  RBInteger upperBound = ArrayUBound(array);
  if (upperBound != kTestUpperBound) return Fail("ubound failed", upperBound);

  WriteInteger(array, 0, kTestValue0);
  WriteInteger(array, 9, kTestValue9);
  RBInteger element0 = ArrayElementInteger(array, 0);
  RBInteger element1 = ArrayElementInteger(array, 1);
  RBInteger element9 = ArrayElementInteger(array, 9);
  if (element0 != kTestValue0) return Fail("Index 0 failed", element0);
  if (element1 != 0) return Fail("Index 1 failed", element1);
  if (element9 != kTestValue9) return Fail("Index 9 failed", element9);

  int64_t refCount = ReadAt<int64_t>(array, kRefCountOffset);
  if (refCount != 1) return Fail("refCount wrong", refCount);
  int64_t dimensions = rbversion_rbversion >= kWideArrayHost
                           ? ReadAt<int64_t>(array, kDimensionsOffset)
                           : ReadAt<int32_t>(array, kDimensionsOffset);
  if (dimensions != 1) return Fail("DimensionCount wrong", dimensions);
  int32_t upperBoundField = ReadAt<int32_t>(array, UpperBoundFieldOffset());
  if (upperBoundField != kTestUpperBound) return Fail("ubound wrong", upperBoundField);
  void *storage = ElementStorage(array);
  if (!storage) return Fail("data is nil");
  int64_t word0 = ReadAt<int64_t>(storage, 0);
  if (word0 != kTestValue0) return Fail("Index 0 failed", word0);
  int64_t word9 = ReadAt<int64_t>(storage, 9 * sizeof(int64_t));
  if (word9 != kTestValue9) return Fail("Index 9 failed", word9);

  ArrayAccessSuccess = true;
}

int32_t ArrayElementInt32(REALarray array, RBInteger index) {
  return ReadElementByProcedure<int32_t>(host::REALGetArrayValueInt32, array, index);
}
int64_t ArrayElementInt64(REALarray array, RBInteger index) {
  return ReadElementByProcedure<int64_t>(host::REALGetArrayValueInt64, array, index);
}
RBInteger ArrayElementInteger(REALarray array, RBInteger index) {
  return ReadElementByProcedure<RBInteger>(host::REALGetArrayValueInteger, array, index);
}
float ArrayElementSingle(REALarray array, RBInteger index) {
  return ReadElementByProcedure<float>(host::REALGetArrayValueSingle, array, index);
}
double ArrayElementDouble(REALarray array, RBInteger index) {
  return ReadElementByProcedure<double>(host::REALGetArrayValueDouble, array, index);
}
RBBoolean ArrayElementBoolean(REALarray array, RBInteger index) {
  return ReadElementByProcedure<RBBoolean>(host::REALGetArrayValueBoolean, array, index);
}
REALstring ArrayElementString(REALarray array, RBInteger index) {
  return ReadElementByProcedure<REALstring>(host::REALGetArrayValueString, array, index);
}
REALobject ArrayElementObject(REALarray array, RBInteger index) {
  return ReadElementByProcedure<REALobject>(host::REALGetArrayValueObject, array, index);
}
REALstring ArrayElementStringDirectEntry(REALarray array, RBInteger index) {
  return ReadElement<REALstring>(
      array, index, [](REALarray a, RBInteger i) { return host::REALGetArrayString(a, i); });
}
REALobject ArrayElementObjectDirectEntry(REALarray array, RBInteger index) {
  return ReadElement<REALobject>(
      array, index, [](REALarray a, RBInteger i) { return host::REALGetArrayObject(a, i); });
}

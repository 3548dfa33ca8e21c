// arrays.cpp: host arrays: one-dimensional arrays of strings, objects and numbers, their entry
// points, and the C++ Array handle.
//
// An array is a host object of 96 bytes whose class is one of the array classes ("Integer()",
// "String()", ...; they have no name the plugin can ask for). The host keeps its own record of
// the array (ArrayRec) behind the word at byte 48 and writes the fields the plugin's direct
// element read relies on (rb_abi.h) after every change: the element storage at 56, the number
// of dimensions at 64, the upper bound at 84 (host version 2021.0 and later) or 76 (before).
// The host itself never reads those fields back. Config::arrayLayout can write them the way a
// host of a different make would, so that the plugin's self-test must notice and keep to the
// host's procedures.
//
// Strings and objects stored in an array are locked by it and released when they are replaced
// or when the array dies; an array held by the test holds its elements for the balance.
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "xhost/arrays.h"
#include "xhost/variant.h"

namespace xhost::detail {
namespace {

struct ArrayRec {
  ElementType type = ElementType::Integer;
  size_t width = 8;
  int64_t count = 0;
  int64_t capacity = 0;
  unsigned char *storage = nullptr;  // capacity * width bytes; null while capacity is 0
  // Object arrays: the class host code declared the elements as ("Date", "DateTime"); empty for
  // any object. It decides the array's type code only.
  std::string elementClass;
  // The shrinking hook: after this many upper-bound queries through "RuntimeUBound" the array
  // drops its last element before it answers (0: never). queries counts them.
  int64_t shrinkAfterQueries = 0;
  int64_t queries = 0;
};

constexpr int64_t kArrayObjectSize = 96;
constexpr size_t kRecordOffset = 48;

struct TypeRow {
  ElementType type;
  const char *name;
  const char *className;
  size_t width;
};
constexpr TypeRow kTypes[] = {
    {ElementType::Boolean, "Boolean", "Boolean()", 1},
    {ElementType::Int32, "Int32", "Int32()", 4},
    {ElementType::String, "String", "String()", sizeof(void *)},
    {ElementType::Object, "Object", "Object()", sizeof(void *)},
    {ElementType::Double, "Double", "Double()", 8},
    {ElementType::Single, "Single", "Single()", 4},
    {ElementType::Integer, "Integer", "Integer()", 8},
    {ElementType::Int64, "Int64", "Int64()", 8},
};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

const TypeRow *typeRow(int64_t code) {
  for (const TypeRow &row : kTypes)
    if (static_cast<int64_t>(row.type) == code) return &row;
  return nullptr;
}

bool holdsReferences(ElementType t) {
  return t == ElementType::String || t == ElementType::Object;
}

// One class per element type, made on first use. The classes are in the class table (so the
// accounting names them) but not under their names: nothing can make an array by class name.
HostClass *arrayClasses[kTypeCount] = {};

void finalizeArray(REALobject o);
void valuesOfArray(REALobject o, std::vector<REALobject> &objects,
                   std::vector<REALstring> &strings);

HostClass *classFor(State &s, ElementType t) {
  for (size_t i = 0; i < kTypeCount; ++i) {
    if (kTypes[i].type != t) continue;
    if (!arrayClasses[i]) {
      auto cls = std::make_unique<HostClass>();
      cls->name = kTypes[i].className;
      cls->kind = ClassKind::Builtin;
      cls->dataOffset = static_cast<int64_t>(kREALobjectDataOffset);
      cls->ownDataSize = kArrayObjectSize - static_cast<int64_t>(kREALobjectDataOffset);
      cls->finalize = &finalizeArray;
      cls->heldValues = &valuesOfArray;
      arrayClasses[i] = cls.get();
      s.classes.push_back(std::move(cls));
    }
    return arrayClasses[i];
  }
  fatal("no array class for element type %d", static_cast<int>(t));
}

bool isArrayClass(const HostClass *cls) {
  for (HostClass *c : arrayClasses)
    if (c && c == cls) return true;
  return false;
}

ArrayRec &arrayRecordOf(REALobject o) {
  ArrayRec *r;
  std::memcpy(&r, bytesOf(o) + kRecordOffset, sizeof r);
  return *r;
}

// The array record of a live array; the run stops for anything else.
ArrayRec &arrayOf(REALobject o, const char *what) {
  ObjRec &r = liveRecord(o, what);
  if (!isArrayClass(r.cls)) fatal("%s of a %s, which is no array", what, r.cls->name.c_str());
  return arrayRecordOf(o);
}

template <class T>
void put(REALobject o, size_t offset, T value) {
  std::memcpy(bytesOf(o) + offset, &value, sizeof value);
}

// Writes the fields the plugin reads, as the configured layout places them. What the
// documented layouts hold besides the table's fields is chosen so that reading the other era's
// upper-bound offset finds the element count (upper bound + 1), never the upper bound.
void writeLayout(REALobject o, const ArrayRec &a) {
  const Config &config = state().config;
  bool layout2021 = config.hostVersion >= kREALarrayLayout2021Version;
  if (config.arrayLayout == ArrayLayout::OtherVersion) layout2021 = !layout2021;
  bool dimensionsMoved = config.arrayLayout == ArrayLayout::DimensionsElsewhere;
  auto upper = static_cast<int32_t>(a.count - 1);
  auto count = static_cast<int32_t>(a.count);
  auto width = static_cast<int32_t>(a.width);
  auto capacity = static_cast<int32_t>(a.capacity);
  std::memset(bytesOf(o) + 56, 0, static_cast<size_t>(kArrayObjectSize) - 56);
  put<void *>(o, 56, a.storage);
  if (layout2021) {
    put<int64_t>(o, 64, dimensionsMoved ? 0 : 1);
    put<int32_t>(o, 72, 0);  // lower bound
    put<int32_t>(o, 76, count);
    put<int32_t>(o, 80, width);
    put<int32_t>(o, 84, upper);
    put<int32_t>(o, 88, capacity);
  } else {
    put<int32_t>(o, 64, dimensionsMoved ? 0 : 1);
    put<int32_t>(o, 68, 0);  // lower bound
    put<int32_t>(o, 72, width);
    put<int32_t>(o, 76, upper);
    put<int32_t>(o, 80, capacity);
    put<int32_t>(o, 84, count);
  }
  if (dimensionsMoved) put<int32_t>(o, 92, 1);
}

unsigned char *slot(ArrayRec &a, int64_t index) {
  return a.storage + static_cast<size_t>(index) * a.width;
}

void *pointerAt(ArrayRec &a, int64_t index) {
  void *p;
  std::memcpy(&p, slot(a, index), sizeof p);
  return p;
}

void lockValue(ElementType t, void *p) {
  if (t == ElementType::String) lockString(static_cast<REALstring>(p));
  if (t == ElementType::Object) lockObject(static_cast<REALobject>(p));
}

void unlockValue(ElementType t, void *p) {
  if (t == ElementType::String) unlockString(static_cast<REALstring>(p));
  if (t == ElementType::Object) unlockObject(static_cast<REALobject>(p));
}

void finalizeArray(REALobject o) {
  ArrayRec *a = &arrayRecordOf(o);
  put<ArrayRec *>(o, kRecordOffset, nullptr);
  if (holdsReferences(a->type))
    for (int64_t i = 0; i < a->count; ++i) unlockValue(a->type, pointerAt(*a, i));
  std::free(a->storage);
  delete a;
}

void valuesOfArray(REALobject o, std::vector<REALobject> &objects,
                   std::vector<REALstring> &strings) {
  ArrayRec &a = arrayRecordOf(o);
  if (!holdsReferences(a.type)) return;
  for (int64_t i = 0; i < a.count; ++i) {
    void *p = pointerAt(a, i);
    if (!p) continue;
    if (a.type == ElementType::String)
      strings.push_back(static_cast<REALstring>(p));
    else
      objects.push_back(static_cast<REALobject>(p));
  }
}

// Makes room for one more element; the storage may move.
void grow(ArrayRec &a) {
  if (a.count < a.capacity) return;
  int64_t capacity = a.capacity < 4 ? 4 : a.capacity * 2;
  auto *storage = static_cast<unsigned char *>(
      std::realloc(a.storage, static_cast<size_t>(capacity) * a.width));
  if (!storage)
    fatal("out of memory for an array of %lld elements", static_cast<long long>(capacity));
  std::memset(storage + static_cast<size_t>(a.capacity) * a.width, 0,
              static_cast<size_t>(capacity - a.capacity) * a.width);
  a.storage = storage;
  a.capacity = capacity;
}

REALobject makeArray(State &s, const TypeRow &type, int64_t upperBound) {
  HostClass *cls;
  {
    std::lock_guard guard(s.lock);
    cls = classFor(s, type.type);
  }
  REALobject o = newInstance(s, cls);
  std::lock_guard guard(s.lock);
  auto *a = new ArrayRec;
  a->type = type.type;
  a->width = type.width;
  a->count = upperBound + 1;
  a->capacity = a->count;
  if (a->capacity > 0) {
    a->storage =
        static_cast<unsigned char *>(std::calloc(static_cast<size_t>(a->capacity), a->width));
    if (!a->storage)
      fatal("out of memory for an array of %lld elements", static_cast<long long>(a->capacity));
  }
  put<ArrayRec *>(o, kRecordOffset, a);
  if (s.config.arrayLayout == ArrayLayout::ExtraReference) {
    // This host keeps a reference of its own on every array; it lets go of it together with
    // the last reference of anyone else.
    ++header(o)->refCount;
    liveRecord(o, "RuntimeArrayCreateSingleDimBoundedArray").hostRefs = 1;
  }
  writeLayout(o, *a);
  return o;
}

// An index the array does not have, through one of the host's procedures: the host raises
// OutOfBoundsException, as a call from host code would, and the procedure does nothing more.
void raiseOutOfBounds(State &s, const char *what, int64_t index, int64_t count) {
  HostClass *cls = findClass(s, "OutOfBoundsException");
  if (!cls) return;
  REALobject e = newInstance(s, cls);
  std::string message = std::string(what) + ": index " + std::to_string(index) +
                        " is out of bounds (the array has " + std::to_string(count) +
                        (count == 1 ? " element)" : " elements)");
  REALstring text = textString(message.data(), message.size(), kEncodingUTF8);
  impl_REALSetPropValueString(e, "Message", text);
  unlockString(text);
  raiseFromHostCode(e);
}

// The procedure-side checks: the array of the expected type (nil for another type is the
// caller's business) and the index inside it.
ArrayRec *checked(State &s, REALarray array, ElementType type, const char *what, int64_t index,
                  bool inserting) {
  if (!array) fatal("%s with a nil array", what);
  ArrayRec &a = arrayOf(array, what);
  if (a.type != type) fatal("%s of a %s array", what, elementTypeName(a.type));
  int64_t limit = inserting ? a.count : a.count - 1;
  if (index < 0 || index > limit) {
    raiseOutOfBounds(s, what, index, a.count);
    return nullptr;
  }
  return &a;
}

template <class T>
T readProc(REALarray array, RBInteger index, ElementType type, const char *what) {
  State &s = state();
  std::lock_guard guard(s.lock);
  ArrayRec *a = checked(s, array, type, what, index, false);
  if (!a) return T();
  T value;
  std::memcpy(&value, slot(*a, index), sizeof value);
  if constexpr (std::is_pointer_v<T>) lockValue(type, value);
  return value;
}

int32_t getInt32(REALarray a, RBInteger i) {
  return readProc<int32_t>(a, i, ElementType::Int32, "the Int32 array read procedure");
}
int64_t getInt64(REALarray a, RBInteger i) {
  return readProc<int64_t>(a, i, ElementType::Int64, "the Int64 array read procedure");
}
RBInteger getInteger(REALarray a, RBInteger i) {
  return readProc<RBInteger>(a, i, ElementType::Integer, "the Integer array read procedure");
}
float getSingle(REALarray a, RBInteger i) {
  return readProc<float>(a, i, ElementType::Single, "the Single array read procedure");
}
double getDouble(REALarray a, RBInteger i) {
  return readProc<double>(a, i, ElementType::Double, "the Double array read procedure");
}
RBBoolean getBoolean(REALarray a, RBInteger i) {
  return readProc<RBBoolean>(a, i, ElementType::Boolean, "the Boolean array read procedure") ? 1
                                                                                             : 0;
}
REALstring getString(REALarray a, RBInteger i) {
  return readProc<REALstring>(a, i, ElementType::String, "the String array read procedure");
}
REALobject getObject(REALarray a, RBInteger i) {
  return readProc<REALobject>(a, i, ElementType::Object, "the Object array read procedure");
}

void setInteger(REALarray array, RBInteger value, RBInteger index) {
  State &s = state();
  std::lock_guard guard(s.lock);
  ArrayRec *a =
      checked(s, array, ElementType::Integer, "the Integer array write procedure", index, false);
  if (!a) return;
  std::memcpy(slot(*a, index), &value, sizeof value);
}

// Inserts p (locked by the array) at index, moving the later elements up by one.
void insertPointer(REALarray array, RBInteger index, void *p, ElementType type, const char *what) {
  State &s = state();
  std::lock_guard guard(s.lock);
  ArrayRec *a = checked(s, array, type, what, index, true);
  if (!a) return;
  lockValue(type, p);
  grow(*a);
  std::memmove(slot(*a, index + 1), slot(*a, index),
               static_cast<size_t>(a->count - index) * a->width);
  std::memcpy(slot(*a, index), &p, sizeof p);
  ++a->count;
  writeLayout(array, *a);
}

void insertString(REALarray array, RBInteger index, REALstring value) {
  if (value) liveString(value, "the String array insert procedure");
  insertPointer(array, index, value, ElementType::String, "the String array insert procedure");
}

void insertObject(REALarray array, RBInteger index, REALobject value) {
  if (value) liveRecord(value, "the Object array insert procedure");
  insertPointer(array, index, value, ElementType::Object, "the Object array insert procedure");
}

// The procedure of an entry: for an array of its element type; nil for nil or another type.
template <class P>
void *procedureFor(REALarray array, ElementType type, P procedure, const char *entry) {
  if (!array) return nullptr;
  State &s = state();
  std::lock_guard guard(s.lock);
  return arrayOf(array, entry).type == type ? reinterpret_cast<void *>(procedure) : nullptr;
}

}  // namespace

bool isArray(REALobject o) {
  State &s = state();
  std::lock_guard guard(s.lock);
  return isArrayClass(liveRecord(o, "an array test").cls);
}

int64_t arrayTypeCode(REALobject o, const HostClass *cls) {
  if (!isArrayClass(cls)) return 0;
  const ArrayRec &a = arrayRecordOf(o);
  int64_t element = kVariantTypeObject;
  switch (a.type) {
    case ElementType::Boolean:
      element = kVariantTypeBoolean;
      break;
    case ElementType::Int32:
      element = kVariantTypeInt32;
      break;
    case ElementType::String:
      element = kVariantTypeString;
      break;
    case ElementType::Double:
      element = kVariantTypeDouble;
      break;
    case ElementType::Single:
      element = kVariantTypeSingle;
      break;
    case ElementType::Integer:
    case ElementType::Int64:
      element = kVariantTypeInt64;
      break;
    case ElementType::Object:
      if (equalsNoCase(a.elementClass, "Date")) element = kVariantTypeDate;
      if (equalsNoCase(a.elementClass, "DateTime")) element = kVariantTypeDateTime;
      break;
  }
  return kVariantTypeArray + element;
}

// ---------------------------------------------------------------------------------------------
// Entry points.

// An unknown element type or an upper bound below -1 makes nothing.
REALarray impl_REALCreateArray(RBInteger elementType, RBInteger upperBound) {
  const TypeRow *type = typeRow(elementType);
  if (!type || upperBound < -1 || upperBound >= INT32_MAX) return nullptr;
  return makeArray(state(), *type, upperBound);
}

// Nil has no elements. An array under the shrinking hook drops its last element (releasing a
// held one) at the query the hook names, as if host code had removed it meanwhile.
RBInteger impl_REALGetArrayUBound(REALarray array) {
  if (!array) return -1;
  State &s = state();
  std::lock_guard guard(s.lock);
  ArrayRec &a = arrayOf(array, "RuntimeUBound");
  if (a.shrinkAfterQueries > 0 && ++a.queries >= a.shrinkAfterQueries && a.count > 0) {
    a.shrinkAfterQueries = 0;
    --a.count;
    void *last = holdsReferences(a.type) ? pointerAt(a, a.count) : nullptr;
    std::memset(slot(a, a.count), 0, a.width);
    writeLayout(array, a);
    unlockValue(a.type, last);
  }
  return a.count - 1;
}

// The direct reads: a held element, or nil for nil, an empty element or an index the array does
// not have. Only for arrays of their own type.
template <class T>
T directRead(REALarray array, RBInteger index, ElementType type, const char *entry) {
  if (!array) return nullptr;
  State &s = state();
  std::lock_guard guard(s.lock);
  ArrayRec &a = arrayOf(array, entry);
  if (a.type != type) fatal("%s of a %s array", entry, elementTypeName(a.type));
  if (index < 0 || index >= a.count) return nullptr;
  auto value = static_cast<T>(pointerAt(a, index));
  lockValue(type, value);
  return value;
}

REALstring impl_REALGetArrayString(REALarray array, RBInteger index) {
  return directRead<REALstring>(array, index, ElementType::String, "RuntimeDirectReadStringArray");
}

REALobject impl_REALGetArrayObject(REALarray array, RBInteger index) {
  return directRead<REALobject>(array, index, ElementType::Object, "RuntimeDirectReadObjectArray");
}

void *impl_REALGetArrayValueInt32(REALarray a) {
  return procedureFor<REALArrayGetInt32Proc>(a, ElementType::Int32, &getInt32,
                                             "PluginInt32ArrayGetProc");
}
void *impl_REALGetArrayValueInt64(REALarray a) {
  return procedureFor<REALArrayGetInt64Proc>(a, ElementType::Int64, &getInt64,
                                             "PluginInt64ArrayGetProc");
}
void *impl_REALGetArrayValueInteger(REALarray a) {
  return procedureFor<REALArrayGetIntegerProc>(a, ElementType::Integer, &getInteger,
                                               "PluginIntegerArrayGetProc");
}
void *impl_REALGetArrayValueSingle(REALarray a) {
  return procedureFor<REALArrayGetSingleProc>(a, ElementType::Single, &getSingle,
                                              "PluginSingleArrayGetProc");
}
void *impl_REALGetArrayValueDouble(REALarray a) {
  return procedureFor<REALArrayGetDoubleProc>(a, ElementType::Double, &getDouble,
                                              "PluginDoubleArrayGetProc");
}
void *impl_REALGetArrayValueBoolean(REALarray a) {
  return procedureFor<REALArrayGetBooleanProc>(a, ElementType::Boolean, &getBoolean,
                                               "PluginBooleanArrayGetProc");
}
void *impl_REALGetArrayValueString(REALarray a) {
  return procedureFor<REALArrayGetStringProc>(a, ElementType::String, &getString,
                                              "PluginStringArrayGetProc");
}
void *impl_REALGetArrayValueObject(REALarray a) {
  return procedureFor<REALArrayGetObjectProc>(a, ElementType::Object, &getObject,
                                              "PluginObjectArrayGetProc");
}
void *impl_REALSetArrayValueInteger(REALarray a) {
  return procedureFor<REALArraySetIntegerProc>(a, ElementType::Integer, &setInteger,
                                               "PluginIntegerArraySetProc");
}
void *impl_REALInsertArrayValueString(REALarray a) {
  return procedureFor<REALArrayInsertStringProc>(a, ElementType::String, &insertString,
                                                 "PluginStringArrayInsertProc");
}
void *impl_REALInsertArrayValueObject(REALarray a) {
  return procedureFor<REALArrayInsertObjectProc>(a, ElementType::Object, &insertObject,
                                                 "PluginObjectArrayInsertProc");
}

}  // namespace xhost::detail

// ---------------------------------------------------------------------------------------------
// The C++ API.
namespace xhost {

namespace {

using namespace detail;

const TypeRow &rowOf(ElementType t) {
  const TypeRow *row = typeRow(static_cast<int64_t>(t));
  if (!row) throw CallError("no array element type " + std::to_string(static_cast<int>(t)));
  return *row;
}

template <class T>
bool fits(ElementType t) {
  if constexpr (std::is_same_v<T, int32_t>) return t == ElementType::Int32;
  if constexpr (std::is_same_v<T, int64_t>)
    return t == ElementType::Integer || t == ElementType::Int64;
  if constexpr (std::is_same_v<T, float>) return t == ElementType::Single;
  if constexpr (std::is_same_v<T, double>) return t == ElementType::Double;
  if constexpr (std::is_same_v<T, bool>) return t == ElementType::Boolean;
  if constexpr (std::is_same_v<T, String>) return t == ElementType::String;
  if constexpr (std::is_same_v<T, Object>) return t == ElementType::Object;
  return false;
}

template <class T>
const char *cppName() {
  if constexpr (std::is_same_v<T, int32_t>) return "int32_t";
  if constexpr (std::is_same_v<T, int64_t>) return "int64_t";
  if constexpr (std::is_same_v<T, float>) return "float";
  if constexpr (std::is_same_v<T, double>) return "double";
  if constexpr (std::is_same_v<T, bool>) return "bool";
  if constexpr (std::is_same_v<T, String>) return "xhost::String";
  return "xhost::Object";
}

// The record of a live array, its type checked against T and the index against its bounds
// (limit: count - 1 for reads and writes, count for inserts). Called with the state lock held.
template <class T>
ArrayRec &checkedForApi(REALobject o, int64_t index, bool inserting, const char *what) {
  if (!o) throw CallError(std::string("Array::") + what + " on a nil array");
  ArrayRec &a = arrayOf(o, "xhost::Array");
  if (!fits<T>(a.type))
    throw CallError(std::string("Array::") + what + "<" + cppName<T>() + "> on a " +
                    elementTypeName(a.type) + " array");
  int64_t limit = inserting ? a.count : a.count - 1;
  if (index < 0 || index > limit)
    throw CallError(std::string("Array::") + what + ": index " + std::to_string(index) +
                    " out of bounds of an array of " + std::to_string(a.count) + " elements");
  return a;
}

}  // namespace

const char *elementTypeName(ElementType type) {
  const TypeRow *row = typeRow(static_cast<int64_t>(type));
  return row ? row->name : "?";
}

size_t elementWidth(ElementType type) {
  return rowOf(type).width;
}

// The reference adopt takes over is dropped when the object is no array, so that a result of
// the wrong kind does not stay alive behind the error.
Array Array::adopt(REALobject array) {
  if (array && !isArray(array)) {
    std::string name = className(array);
    unlockObject(array);
    throw CallError("Array::adopt of a " + name + ", which is no array");
  }
  return Array(Object::adopt(array));
}

Array Array::borrow(REALobject array) {
  if (array && !isArray(array))
    throw CallError(std::string("Array::borrow of a ") + className(array) + ", which is no array");
  return Array(Object::borrow(array));
}

Array Array::make(ElementType type, int64_t upperBound) {
  const TypeRow &row = rowOf(type);
  if (upperBound < -1)
    throw CallError("Array::make with upper bound " + std::to_string(upperBound));
  return Array(Object::adopt(makeArray(state(), row, upperBound)));
}

Array Array::integers(std::initializer_list<int64_t> values) {
  return of<int64_t>(ElementType::Integer, std::vector<int64_t>(values));
}

Array Array::strings(const std::vector<String> &values) {
  return of<String>(ElementType::String, values);
}

Array Array::strings(std::initializer_list<std::string_view> utf8) {
  std::vector<String> values;
  for (std::string_view text : utf8) values.emplace_back(text, kEncodingUTF8);
  return strings(values);
}

Array Array::objects(const std::vector<Object> &values) {
  return of<Object>(ElementType::Object, values);
}

ElementType Array::type() const {
  if (!get()) throw CallError("Array::type on a nil array");
  State &s = state();
  std::lock_guard guard(s.lock);
  return arrayOf(get(), "xhost::Array").type;
}

// Read from the record, not through "RuntimeUBound": the shrinking hook counts the plugin's
// queries only.
int64_t Array::ubound() const {
  if (!get()) throw CallError("Array::ubound on a nil array");
  State &s = state();
  std::lock_guard guard(s.lock);
  return arrayOf(get(), "xhost::Array").count - 1;
}

void Array::declareElementClass(const std::string &className) const {
  if (!get()) throw CallError("Array::declareElementClass on a nil array");
  State &s = state();
  std::lock_guard guard(s.lock);
  ArrayRec &a = arrayOf(get(), "xhost::Array");
  if (a.type != ElementType::Object)
    throw CallError(std::string("Array::declareElementClass on a ") + elementTypeName(a.type) +
                    " array");
  a.elementClass = className;
}

void Array::shrinkAfterQueries(int64_t queries) const {
  if (!get()) throw CallError("Array::shrinkAfterQueries on a nil array");
  State &s = state();
  std::lock_guard guard(s.lock);
  ArrayRec &a = arrayOf(get(), "xhost::Array");
  a.shrinkAfterQueries = queries > 0 ? queries : 0;
  a.queries = 0;
}

template <class T>
T Array::at(int64_t index) const {
  State &s = state();
  std::lock_guard guard(s.lock);
  ArrayRec &a = checkedForApi<T>(get(), index, false, "at");
  if constexpr (std::is_same_v<T, String>) {
    return String::borrow(static_cast<REALstring>(pointerAt(a, index)));
  } else if constexpr (std::is_same_v<T, Object>) {
    return Object::borrow(static_cast<REALobject>(pointerAt(a, index)));
  } else if constexpr (std::is_same_v<T, bool>) {
    return *slot(a, index) != 0;
  } else {
    T value;
    std::memcpy(&value, slot(a, index), sizeof value);
    return value;
  }
}

template <class T>
void Array::set(int64_t index, const T &value) const {
  State &s = state();
  std::lock_guard guard(s.lock);
  ArrayRec &a = checkedForApi<T>(get(), index, false, "set");
  if constexpr (std::is_same_v<T, String> || std::is_same_v<T, Object>) {
    void *old = pointerAt(a, index);
    void *now = value.get();
    lockValue(a.type, now);
    std::memcpy(slot(a, index), &now, sizeof now);
    unlockValue(a.type, old);
  } else if constexpr (std::is_same_v<T, bool>) {
    *slot(a, index) = value ? 1 : 0;
  } else {
    std::memcpy(slot(a, index), &value, sizeof value);
  }
}

template <class T>
void Array::insert(int64_t index, const T &value) const {
  State &s = state();
  std::lock_guard guard(s.lock);
  ArrayRec &a = checkedForApi<T>(get(), index, true, "insert");
  grow(a);
  std::memmove(slot(a, index + 1), slot(a, index), static_cast<size_t>(a.count - index) * a.width);
  std::memset(slot(a, index), 0, a.width);
  ++a.count;
  writeLayout(get(), a);
  set<T>(index, value);
}

std::vector<std::string> Array::texts() const {
  std::vector<std::string> out;
  for (const String &s : elements<String>()) out.push_back(s.bytes());
  return out;
}

#define XHOST_ARRAY_ELEMENT(T)                           \
  template T Array::at<T>(int64_t) const;                \
  template void Array::set<T>(int64_t, const T &) const; \
  template void Array::insert<T>(int64_t, const T &) const;
XHOST_ARRAY_ELEMENT(int32_t)
XHOST_ARRAY_ELEMENT(int64_t)
XHOST_ARRAY_ELEMENT(float)
XHOST_ARRAY_ELEMENT(double)
XHOST_ARRAY_ELEMENT(bool)
XHOST_ARRAY_ELEMENT(String)
XHOST_ARRAY_ELEMENT(Object)
#undef XHOST_ARRAY_ELEMENT

}  // namespace xhost

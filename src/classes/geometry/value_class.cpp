// value_class.cpp: the members every value class shares as they are.
#include "classes/geometry/value_class.h"

namespace valueclass {

namespace {

// offset counts bytes from the record's start, and Field must be the type stored there. NSSize's
// height, at offset 8, lies 56 bytes into the object.
template <class Field>
Field *FieldAt(REALobject self, intptr_t offset) {
  return reinterpret_cast<Field *>(
      reinterpret_cast<unsigned char *>(RecordOf<unsigned char>(self)) + offset);
}

}  // namespace

double getDoubleField(REALobject self, intptr_t offset) {
  return *FieldAt<double>(self, offset);
}

void setDoubleField(REALobject self, intptr_t offset, double value) {
  *FieldAt<double>(self, offset) = value;
}

uint32_t getUInt32Field(REALobject self, intptr_t offset) {
  // The upper half is dropped: 0x100000005 reads as 5.
  return static_cast<uint32_t>(*FieldAt<uint64_t>(self, offset));
}

// Writes all eight bytes, so an earlier upper half is cleared: storing 7 over 0x100000005 leaves
// 7.
void setUInt32Field(REALobject self, intptr_t offset, uint32_t value) {
  *FieldAt<uint64_t>(self, offset) = value;
}

void ConstructorDummy(REALobject) {
  CocoaInit();
}

void ConstructorNothing(REALobject) {}

}  // namespace valueclass

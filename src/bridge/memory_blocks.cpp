// memory_blocks.cpp: NSDataRB and REALNewMemoryBlockWork.
#include "bridge/memory_blocks.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bridge/release_later.h"
#include "cocoa/foundation.h"
#include "plugin/diagnostics.h"
#include "plugin/host_api.h"
#include "plugin/seam.h"

namespace {

using MemoryBlockConstructor = void (*)(REALobject, RBInteger);
MemoryBlockConstructor gMemoryBlockConstructor = nullptr;
// Tells "not looked up yet" from "looked up and not found", which are both null in the pointer.
// After a failed lookup the host is not asked again, and every later block fails too.
bool gMemoryBlockConstructorLooked = false;

void RaiseOutOfMemory(int64_t length) {
  // The fixed text is 53 characters and an int64_t prints as at most 20, so the message needs no
  // more than 73 of these bytes.
  char message[199];
  std::snprintf(message, sizeof message,
                "Failed to allocate a memoryblock with %lld bytes in size.",
                static_cast<long long>(length));
  RaiseException("OutOfMemoryException", message);
}

// Steps 2 to 4 of NSDataRB: the block, filled, or nil with the exception raised.
REALobject CopyIntoNewBlock(const void *bytes, int64_t length) {
  MemoryBlockRequest request{length, nullptr};
  // Given back if anything below throws.
  rbFreeLater releaseBlock(&request.result, nullptr);
  if (host::REALCallFunctionWithExceptionHandler.function()) {
    // A host exception while allocating is replaced by the one below.
    if (REALobject exception =
            host::REALCallFunctionWithExceptionHandler(&REALNewMemoryBlockWork, &request))
      host::REALUnlockObject(exception);
  } else {
    // Without the host's guarded call the work runs directly, and a host exception raised in it is
    // not caught here.
    REALNewMemoryBlockWork(&request);
  }
  if (request.result) {
    if (void *storage = host::REALMemoryBlockGetPtr(request.result)) {
      std::memcpy(storage, bytes, static_cast<size_t>(length));
      REALobject block = request.result;
      // Disarms releaseBlock, which would otherwise release the block that is being handed to the
      // caller.
      request.result = nullptr;
      return block;
    }
    // Released and cleared before the exception is raised; the guard then finds nil and does not
    // release a second time.
    host::REALUnlockObject(request.result);
    request.result = nullptr;
  }
  if (DebuggingEnabled)
    LogMessageX("%s%s %lld", kDebugPrefix, "Error: Failed to allocate memoryblock",
                static_cast<long long>(length));
  RaiseOutOfMemory(length);
  return nullptr;
}

}  // namespace

REALobject NSDataRB(id data) {
  static SEL bytesSel = sel_registerName("bytes");
  static SEL lengthSel = sel_registerName("length");
  const void *bytes = zvk::msg<const void *>(data, bytesSel);
  int64_t length = static_cast<int64_t>(zvk::msg<NSUInteger>(data, lengthSel));
  // A length beyond the int64_t range has turned negative in the cast above and is refused here as
  // well.
  if (!bytes || length <= 0) return nullptr;
  try {
    return CopyIntoNewBlock(bytes, length);
  } catch (const std::bad_alloc &exception) {
    if (DebuggingEnabled)
      LogMessageX("%s%s %s", kDebugPrefix,
                  "Got C++ exception in REALBuildMemoryblock: ", exception.what());
    // The guard in CopyIntoNewBlock has released any block during unwinding, so only the error is
    // left to report.
    RaiseOutOfMemory(length);
    return nullptr;
  }
}

void REALNewMemoryBlockWork(void *parameter) {
  auto *request = static_cast<MemoryBlockRequest *>(parameter);
  REALobject block = host::REALnewInstance("MemoryBlock");
  if (!block) return;
  // Given back on every way out but the one that hands it over, also when the host unwinds this
  // function because its constructor raised.
  rbFreeLater releaseBlock(&block, nullptr);
  if (!gMemoryBlockConstructorLooked) {
    gMemoryBlockConstructorLooked = true;
    gMemoryBlockConstructor = reinterpret_cast<MemoryBlockConstructor>(
        host::REALLoadObjectMethod(block, kMemoryBlockConstructor));
  }
  if (!gMemoryBlockConstructor) return;
  gMemoryBlockConstructor(block, request->size);
  // A larger block is accepted, a shorter one is not: with 10 bytes wanted, a block of 9 leaves
  // the result nil. Otherwise the memcpy in CopyIntoNewBlock would write past its end.
  if (host::REALMemoryBlockGetSize(block) < request->size) return;
  request->result = block;
  // The request holds the reference now, so the guard must find nil.
  block = nullptr;
}

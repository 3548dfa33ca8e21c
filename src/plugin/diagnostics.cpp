// diagnostics.cpp: the debug log, the Debugging property and the host exceptions.
#include "plugin/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "bridge/strings.h"
#include "cocoa/corefoundation.h"
#include "cocoa/foundation.h"
#include "plugin/host_api.h"

bool DebuggingEnabled = false;

void LogMessageX(const char *format, ...) {
  char buffer[4096] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  NSLog(reinterpret_cast<id>(const_cast<__CFString *>(CFSTR("%s\n"))), buffer);
}

RBBoolean getDebugging() {
  return DebuggingEnabled;
}

void setDebugging(RBBoolean value) {
  DebuggingEnabled = value != 0;
}

REALattribute DebuggingHiddenAttributes[1] = {{"Hidden", ""}};

REALproperty DebuggingSharedProperties[1] = {{
    .group = nullptr,
    .name = "Debugging",
    .type = "Boolean",
    .flags = 0x26,
    .pad0 = 0,
    .getter = reinterpret_cast<void *>(&getDebugging),
    .setter = reinterpret_cast<void *>(&setDebugging),
    .param = 0,
    .editor = nullptr,
    .enumCount = 0,
    .enumEntries = nullptr,
    .attributeCount = 1,
    .attributes = DebuggingHiddenAttributes,
}};

void RaiseException(const char *className, const char *message) {
  // A host whose string building throws would have the message's own build raise again, and
  // that raise build its message, without end: a raise made while this thread builds the
  // message of another goes without a message.
  static thread_local bool buildingMessage = false;
  REALstring text = nullptr;
  if (message && !buildingMessage) {
    buildingMessage = true;
    text = REALBuildUnicodeString(message, static_cast<int64_t>(std::strlen(message)),
                                  kCFStringEncodingUTF8);
    buildingMessage = false;
  }

  REALobject exception = host::REALnewInstance(className);
  if (!exception) exception = host::REALnewInstance("RuntimeException");
  if (exception) {
    host::REALSetPropValueString(exception, "Message", text);
    host::REALSetPropValueInteger(exception, "ErrorNumber", 0);
    // Returns at once: the host keeps its own reference and raises when the plugin returns.
    host::REALRaiseException(exception);
    host::REALUnlockObject(exception);
  }
  if (text) host::REALUnlockString(text);
}

void RaiseOutOfBoundsException(int64_t index, int64_t count) {
  constexpr size_t kTextSize = 205;
  char *text = static_cast<char *>(std::calloc(kTextSize, 1));
  if (!text) {
    RaiseException("OutOfBoundsException", "Out of Bounds");
    return;
  }
  // The host's own wording: the two empty fields leave two blanks between "index" and "is".
  std::snprintf(text, kTextSize,
                "The parameter %s %s%s is too %s. Range is %lld to %lld, but value is %lld.",
                "index", "", "", index < 0 ? "small" : "big", 0LL,
                static_cast<long long>(count - 1), static_cast<long long>(index));
  RaiseException("OutOfBoundsException", text);
  std::free(text);
}

void RaiseRuntimeException(const std::exception &exception) {
  const char *description = exception.what();
  size_t length = description ? std::strlen(description) : 0;

  const char *prefix = "C++ Exception";
  const char *hostClass = "RuntimeException";
  if (dynamic_cast<const std::bad_alloc *>(&exception)) {
    prefix = "Failed to allocate memory";
    hostClass = "OutOfMemoryException";
  } else if (dynamic_cast<const std::range_error *>(&exception) ||
             dynamic_cast<const std::out_of_range *>(&exception)) {
    prefix = "C++ reports range error";
    hostClass = "OutOfBoundsException";
  } else if (dynamic_cast<const std::overflow_error *>(&exception)) {
    prefix = "C++ reports overflow error";
    hostClass = "OutOfBoundsException";
  } else if (dynamic_cast<const std::underflow_error *>(&exception)) {
    prefix = "C++ reports underflow error";
    hostClass = "OutOfBoundsException";
  }

  // Runs inside an exception handler: building the text must not throw again. Without memory
  // for the full text the host still gets the kind of failure.
  std::string message;
  try {
    message = prefix;
    if (length > 0) {
      message += ": ";
      message.append(description, length);
    } else {
      message += ".";
    }
  } catch (const std::bad_alloc &) {
    RaiseException(hostClass, prefix);
    return;
  }
  RaiseException(hostClass, message.c_str());
}

// nserror.cpp: NSError. An error is a domain, a code and a user-info dictionary; its texts come
// from the user info first, then from what the domain itself knows (POSIX errors their
// strerror text), then from the platform's default sentence.
#include <cstring>
#include <string>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

// Instance layout behind NSError; its size is what register_errors hands to the runtime. Both
// object fields hold references this object owns, taken as copies in init_with and given back in
// dealloc.
struct ErrorObject : objc_object {
  id domain;
  NSInteger code;
  id userInfo;
};

// An unchecked cast: self must be an instance of NSError or of a subclass, or the fields read are
// garbage.
ErrorObject *storage(id self) {
  return static_cast<ErrorObject *>(self);
}

Class error_class() {
  static Class c = cls("NSError");
  return c;
}

// Turns utf8_to_units' out parameter into a return value, so that the text builders below can use
// it inside an expression.
std::u16string units(const char *utf8) {
  std::u16string out;
  utf8_to_units(utf8, out);
  return out;
}

// Compares by content, not by pointer, so a caller's own string with the same characters matches
// the constant. An error without a domain matches none.
bool domain_is(id self, id domain) {
  return storage(self)->domain != nullptr &&
         cocoa::send<BOOL>(storage(self)->domain, sel("isEqualToString:"), domain);
}

// Borrowed from the dictionary, not retained. Nil means either that there is no user info or that
// it lacks the key; callers treat both alike.
id info_value(id self, id key) {
  id info = storage(self)->userInfo;
  return info ? cocoa::send<id>(info, sel("objectForKey:"), key) : nullptr;
}

// ---- Class side.

id error_with(id self, SEL, id domain, NSInteger code, id userInfo) {
  // Both steps are messages to the receiver, so a subclass gets an instance of itself and its own
  // initializer runs.
  id made = cocoa::send<id>(cocoa::send<id>(self, sel("alloc")),
                            sel("initWithDomain:code:userInfo:"), domain, code, userInfo);
  return autorelease(made);
}

// ---- Instance side.

id init_with(id self, SEL, id domain, NSInteger code, id userInfo) {
  ErrorObject *x = storage(self);
  // Copies rather than retains: a mutable string or dictionary that the caller changes later
  // leaves the error as it was. The dictionary copy is shallow, so the values inside it are still
  // shared.
  x->domain = cocoa::send<id>(domain, sel("copy"));
  x->code = code;
  x->userInfo = cocoa::send<id>(userInfo, sel("copy"));
  return self;
}

id domain(id self, SEL) {
  return storage(self)->domain;
}
NSInteger code(id self, SEL) {
  return storage(self)->code;
}
id user_info(id self, SEL) {
  return storage(self)->userInfo;
}

// The user info's value, else the POSIX domain's strerror text, else nil.
id localized_failure_reason(id self, SEL) {
  // The user info wins even in the POSIX domain, so a caller can replace the system's text with a
  // more exact one.
  if (id reason = info_value(self, NSLocalizedFailureReasonErrorKey)) return reason;
  // The code is taken as an errno value and narrowed to the int strerror expects; code 2 gives "No
  // such file or directory".
  if (domain_is(self, NSPOSIXErrorDomain))
    return autorelease(make_string(units(strerror(static_cast<int>(storage(self)->code)))));
  // This nil is what makes localized_description fall back to naming the domain and code.
  return nullptr;
}

// Unlike the failure reason this has no fallback by domain: without the key the answer is nil. The
// next two getters work the same way.
id localized_recovery_suggestion(id self, SEL) {
  return info_value(self, NSLocalizedRecoverySuggestionErrorKey);
}

id localized_recovery_options(id self, SEL) {
  return info_value(self, NSLocalizedRecoveryOptionsErrorKey);
}

id recovery_attempter(id self, SEL) {
  return info_value(self, NSRecoveryAttempterErrorKey);
}

// The domain as the default sentence shows it: the system's own domains by their short names.
std::u16string display_domain(id self) {
  if (domain_is(self, NSCocoaErrorDomain)) return u"Cocoa";
  if (domain_is(self, NSOSStatusErrorDomain)) return u"OSStatus";
  if (domain_is(self, NSMachErrorDomain)) return u"Mach";
  if (domain_is(self, NSPOSIXErrorDomain)) return u"POSIX";
  return units_of(storage(self)->domain);
}

id localized_description(id self, SEL) {
  // A description in the user info is returned whole, without the standard opening sentence.
  if (id text = info_value(self, NSLocalizedDescriptionKey)) return text;
  std::u16string out = u"The operation couldn\u2019t be completed. ";
  // Sent as a message, not called directly, so that a subclass overriding localizedFailureReason
  // also changes this sentence. A reason replaces the domain and code altogether.
  if (id reason = cocoa::send<id>(self, sel("localizedFailureReason"))) {
    out += units_of(reason);
  } else {
    // For domain "Foo" and code 5 this ends as "(Foo error 5.)", or as "(Foo error 5 - bad)" when
    // kCFErrorDescriptionKey holds "bad". The full stop appears only in the first form.
    out += u"(" + display_domain(self) + u" error " +
           units(std::to_string(storage(self)->code).c_str());
    if (id text = info_value(self, kCFErrorDescriptionKey)) {
      out += u" - " + units_of(text) + u")";
    } else {
      out += u".)";
    }
  }
  return autorelease(make_string(out));
}

// Error Domain=<domain> Code=<code> "<localizedDescription>", then the debug description in
// parentheses and the user info's pairs in enumeration order.
id description(id self, SEL) {
  // With domain "Foo", code 5 and no user info, the result is: Error Domain=Foo Code=5 "The
  // operation couldn’t be completed. (Foo error 5.)". The quoted part comes from a message, so
  // overrides show here too.
  ErrorObject *x = storage(self);
  std::u16string out = u"Error Domain=" + units_of(x->domain) + u" Code=" +
                       units(std::to_string(x->code).c_str()) + u" \"" +
                       units_of(cocoa::send<id>(self, sel("localizedDescription"))) + u"\"";
  id debug = info_value(self, NSDebugDescriptionErrorKey);
  // An empty debug description counts as none, which avoids printing a bare pair of parentheses.
  if (debug != nullptr && cocoa::send<NSUInteger>(debug, sel("length")) != 0)
    out += u" (" + units_of(debug) + u")";
  if (x->userInfo != nullptr && cocoa::send<NSUInteger>(x->userInfo, sel("count")) != 0) {
    out += u" UserInfo={";
    id keys = cocoa::send<id>(x->userInfo, sel("allKeys"));
    NSUInteger n = cocoa::send<NSUInteger>(keys, sel("count"));
    for (NSUInteger i = 0; i < n; ++i) {
      id key = cocoa::send<id>(keys, sel("objectAtIndex:"), i);
      id value = cocoa::send<id>(x->userInfo, sel("objectForKey:"), key);
      if (i != 0) out += u", ";
      out += description_of(key) + u"=";
      // An error among the values, such as an underlying one, is shown as its address followed by
      // its own description in braces, so nested errors stay distinguishable.
      if (is_kind_of(value, error_class())) {
        // Ample for a 64-bit pointer: "0x", at most 16 hex digits and the terminator make 19
        // bytes.
        char address[32];
        snprintf(address, sizeof address, "%p", static_cast<void *>(value));
        out += units(address) + u" {" + description_of(value) + u"}";
      } else {
        out += description_of(value);
      }
    }
    out += u"}";
  }
  return autorelease(make_string(out));
}

void dealloc(id self, SEL) {
  ErrorObject *x = storage(self);
  // The fields go first because the root class's dealloc, at the end of the super chain, disposes
  // of the object itself. The class passed to send_super is the one that defines this method, not
  // the object's own, so that a subclass instance moves up the chain instead of coming back here.
  objc_release(x->domain);
  objc_release(x->userInfo);
  cocoa::send_super<void>(self, error_class(), sel("dealloc"));
}

// Built on first use: the bootstrap may run before this file's static initializers.
std::span<const MethodRecord> kClassMethods() {
  // Static because the returned span only points at the table. In the type string, the result is
  // an object and the arguments take 40 bytes: self at 0, the selector at 8, domain at 16, the
  // integer code at 24 and userInfo at 32.
  static const MethodRecord table[] = {
      {"errorWithDomain:code:userInfo:", imp(error_with), "@40@0:8@16q24@32"},
  };
  return table;
}
std::span<const MethodRecord> kInstanceMethods() {
  // Copying only adds a reference, which holds as long as no method here changes an error after
  // its initializer.
  static const MethodRecord table[] = {
      {"initWithDomain:code:userInfo:", imp(init_with), "@40@0:8@16q24@32"},
      {"domain", imp(domain), "@16@0:8"},
      {"code", imp(code), "q16@0:8"},
      {"userInfo", imp(user_info), "@16@0:8"},
      {"localizedDescription", imp(localized_description), "@16@0:8"},
      {"localizedFailureReason", imp(localized_failure_reason), "@16@0:8"},
      {"localizedRecoverySuggestion", imp(localized_recovery_suggestion), "@16@0:8"},
      {"localizedRecoveryOptions", imp(localized_recovery_options), "@16@0:8"},
      {"recoveryAttempter", imp(recovery_attempter), "@16@0:8"},
      {"description", imp(description), "@16@0:8"},
      {"copyWithZone:", imp(copy_of_immutable), "@24@0:8^{_NSZone=}16"},
      {"dealloc", imp(dealloc), "v16@0:8"},
  };
  return table;
}

}  // namespace

void register_errors() {
  register_class({"NSError", "NSObject", "Foundation", sizeof(ErrorObject), 0, kInstanceMethods(),
                  kClassMethods()});
}

}  // namespace cocoa::fn

extern "C" {

id const NSCocoaErrorDomain = cocoa::fn::constant_string("NSCocoaErrorDomain");
id const NSPOSIXErrorDomain = cocoa::fn::constant_string("NSPOSIXErrorDomain");
id const NSOSStatusErrorDomain = cocoa::fn::constant_string("NSOSStatusErrorDomain");
id const NSMachErrorDomain = cocoa::fn::constant_string("NSMachErrorDomain");
// A key's text often differs from its symbol: this one lacks the final "Key", while
// NSStringEncodingErrorKey keeps it. Dictionaries match on the text, so changing one breaks
// look-ups made with literal strings.
id const NSUnderlyingErrorKey = cocoa::fn::constant_string("NSUnderlyingError");
id const NSLocalizedDescriptionKey = cocoa::fn::constant_string("NSLocalizedDescription");
id const NSLocalizedFailureReasonErrorKey = cocoa::fn::constant_string("NSLocalizedFailureReason");
id const NSLocalizedRecoverySuggestionErrorKey =
    cocoa::fn::constant_string("NSLocalizedRecoverySuggestion");
id const NSLocalizedRecoveryOptionsErrorKey =
    cocoa::fn::constant_string("NSLocalizedRecoveryOptions");
id const NSRecoveryAttempterErrorKey = cocoa::fn::constant_string("NSRecoveryAttempter");
id const NSStringEncodingErrorKey = cocoa::fn::constant_string("NSStringEncodingErrorKey");
id const NSURLErrorKey = cocoa::fn::constant_string("NSURL");
id const NSFilePathErrorKey = cocoa::fn::constant_string("NSFilePath");
id const NSHelpAnchorErrorKey = cocoa::fn::constant_string("NSHelpAnchor");
id const NSDebugDescriptionErrorKey = cocoa::fn::constant_string("NSDebugDescription");
id const kCFErrorDescriptionKey = cocoa::fn::constant_string("NSDescription");

}  // extern "C"

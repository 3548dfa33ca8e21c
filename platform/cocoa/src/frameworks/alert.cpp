// alert.cpp: NSAlert, the modal alert of AppKit, for a process that has no screen. The class
// comes from the framework class table; this file gives it its storage and its behaviour.
//
// runModal shows nothing: it writes what the alert would show to standard error, keeps the same
// text for tests (cocoa/testing.h, shown_alerts) and answers as if the default button ("OK")
// had been pressed. The text, one line each:
//   *** NSAlert: <message text>
//   <informative text>                (only when there is one)
//   *** NSAlert buttons: OK[, <alternate>[, <other>]]
//   *** NSAlert answers: OK
// A message text of several lines is written as it is.
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "cocoa/msgsend.h"
#include "cocoa/testing.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

// The legacy return codes of alerts made with alertWithMessageText:...
constexpr NSInteger kAlertDefaultReturn = 1;

struct AlertObject : objc_object {
  id messageText;      // retained
  id informativeText;  // retained
  id buttons[3];       // default, alternate, other; retained, nil where absent
};

AlertObject *storage(id self) {
  return static_cast<AlertObject *>(self);
}

struct Shown {
  std::mutex lock;
  std::vector<std::string> texts;
};
Shown &shown() {
  static Shown *s = new Shown;
  return *s;
}

void set_retained(id &slot, id value) {
  id old = slot;
  slot = objc_retain(value);
  objc_release(old);
}

// ---- Class side.

// The informative text is a format with its arguments. A nil default button shows "OK".
id alert_with_message(id self, SEL, id message, id defaultButton, id alternateButton,
                      id otherButton, id informativeFormat, ...) {
  va_list ap;
  va_start(ap, informativeFormat);
  std::u16string informative = format_units(informativeFormat, ap);
  va_end(ap);
  id alert = cocoa::send<id>(cocoa::send<id>(self, sel("alloc")), sel("init"));
  AlertObject *a = storage(alert);
  set_retained(a->messageText, message);
  id info = make_string(informative);
  set_retained(a->informativeText, info);
  objc_release(info);
  if (defaultButton == nullptr) defaultButton = constant_string("OK");
  set_retained(a->buttons[0], defaultButton);
  set_retained(a->buttons[1], alternateButton);
  set_retained(a->buttons[2], otherButton);
  return autorelease(alert);
}

// ---- Instance side.

NSInteger run_modal(id self, SEL) {
  AlertObject *a = storage(self);
  std::string text = "*** NSAlert: " + utf8_of(a->messageText);
  std::string informative = utf8_of(a->informativeText);
  if (!informative.empty()) text += "\n" + informative;
  text += "\n*** NSAlert buttons: ";
  bool first = true;
  for (id button : a->buttons) {
    if (button == nullptr) continue;
    if (!first) text += ", ";
    text += utf8_of(button);
    first = false;
  }
  text += "\n*** NSAlert answers: " + utf8_of(a->buttons[0]);
  {
    Shown &s = shown();
    std::lock_guard guard(s.lock);
    s.texts.push_back(text);
  }
  text += "\n";
  for (size_t done = 0; done < text.size();) {
    ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return kAlertDefaultReturn;
}

id message_text(id self, SEL) {
  return storage(self)->messageText;
}
id informative_text(id self, SEL) {
  return storage(self)->informativeText;
}

void dealloc(id self, SEL) {
  AlertObject *a = storage(self);
  objc_release(a->messageText);
  objc_release(a->informativeText);
  for (id button : a->buttons) objc_release(button);
  cocoa::send_super<void>(self, cls("NSAlert"), sel("dealloc"));
}

std::span<const MethodRecord> kClassMethods() {
  static const MethodRecord table[] = {
      {"alertWithMessageText:defaultButton:alternateButton:otherButton:"
       "informativeTextWithFormat:",
       imp(alert_with_message), "@56@0:8@16@24@32@40@48"},
  };
  return table;
}
std::span<const MethodRecord> kInstanceMethods() {
  static const MethodRecord table[] = {
      {"runModal", imp(run_modal), "q16@0:8"},
      {"messageText", imp(message_text), "@16@0:8"},
      {"informativeText", imp(informative_text), "@16@0:8"},
      {"dealloc", imp(dealloc), "v16@0:8"},
  };
  return table;
}

}  // namespace

// After the framework class table: NSAlert is one of its rows, made with no storage of its own.
void register_alert() {
  Class alert = framework_class_with_storage("NSAlert", sizeof(AlertObject));
  add_methods(alert, kInstanceMethods());
  add_methods(alert->peer, kClassMethods());
}

}  // namespace cocoa::fn

namespace cocoa::testing {

std::vector<std::string> shown_alerts() {
  cocoa::fn::Shown &s = cocoa::fn::shown();
  std::lock_guard guard(s.lock);
  return s.texts;
}

void clear_shown_alerts() {
  cocoa::fn::Shown &s = cocoa::fn::shown();
  std::lock_guard guard(s.lock);
  s.texts.clear();
}

}  // namespace cocoa::testing

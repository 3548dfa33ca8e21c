// json.h: a small writer for the one JSON object quill-host prints.
#ifndef QUILL_HOST_JSON_H
#define QUILL_HOST_JSON_H

#include <cstdint>
#include <string>
#include <string_view>

namespace qh {

// Appends tokens with commas where JSON needs them; the caller opens and closes scopes in order.
class JsonWriter {
 public:
  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }
  void key(std::string_view k) {
    comma();
    quoted(k);
    out_ += ':';
    afterKey_ = true;
  }
  void string(std::string_view s) {
    comma();
    quoted(s);
  }
  void nullValue() {
    comma();
    out_ += "null";
  }
  void number(int64_t v) {
    comma();
    out_ += std::to_string(v);
  }
  void number(double v);
  const std::string &text() const { return out_; }

 private:
  void open(char c) {
    comma();
    out_ += c;
    first_ = true;
  }
  void close(char c) {
    out_ += c;
    first_ = false;
  }
  void comma() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (!first_ && !out_.empty()) out_ += ',';
    first_ = false;
  }
  void quoted(std::string_view s);

  std::string out_;
  bool first_ = true;
  bool afterKey_ = false;
};

}  // namespace qh

#endif  // QUILL_HOST_JSON_H

// text.h: names compared as the host language compares them: without regard to ASCII case.
// The host matches declarations, classes and members this way; so do the tools built on it.
#ifndef XHOST_TEXT_H
#define XHOST_TEXT_H

#include <string>
#include <string_view>

namespace xhost {

bool equalsNoCase(std::string_view a, std::string_view b);
std::string lowerCase(std::string_view s);

}  // namespace xhost

#endif  // XHOST_TEXT_H

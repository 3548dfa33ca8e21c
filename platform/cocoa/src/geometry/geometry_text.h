// geometry_text.h: the text core behind the geometry string functions, shared by the files of
// this folder only. Pure functions on bytes: no objects, no allocation, any thread.
#ifndef COCOA_SRC_GEOMETRY_GEOMETRY_TEXT_H
#define COCOA_SRC_GEOMETRY_GEOMETRY_TEXT_H

#include <cstddef>
#include <string_view>

namespace cocoa::geometry {

// Longest text format_float or format_unsigned writes, without the terminating NUL
// ("-2.2250738585072014e-308" is 24 characters; 2^64 - 1 has 20 digits).
inline constexpr std::size_t kNumberTextMax = 24;

// Writes value as the real platform's %.17g does, in the C locale whatever the process locale:
// "1", "0.10000000000000001", "1e+17", "-0", "inf", "-inf", and "nan" for every NaN (glibc
// would print "-nan" for a negative-signed one). out must hold kNumberTextMax + 1 bytes; the
// text is NUL-terminated and its length returned.
std::size_t format_float(double value, char *out);

// Writes value in unsigned decimal (%lu) the same way.
std::size_t format_unsigned(unsigned long value, char *out);

// Collects up to count numbers from text, left to right, into out; answers how many it found
// (the caller zeroes the rest). A number starts at a digit, or at '-' followed by a digit, and
// is: digits, then optionally '.' and digits, then optionally 'e' or 'E', an optional sign and
// at least one digit. Everything else is a separator, including '+', a '.' that does not follow
// a digit, and letters (so "inf" and "nan" are not numbers). The value is the one strtod reads
// in the C locale from exactly those characters (overflow gives an infinity).
std::size_t scan_floats(std::string_view text, double *out, std::size_t count);

// Collects up to count runs of ASCII decimal digits; '-' and everything else separate them.
// A run too large for 64 bits reads as 2^64 - 1, as strtoul reads it.
std::size_t scan_unsigneds(std::string_view text, unsigned long *out, std::size_t count);

}  // namespace cocoa::geometry

#endif  // COCOA_SRC_GEOMETRY_GEOMETRY_TEXT_H

// color.cpp: NSColorSpace and NSColor of AppKit, for colours made of components. Both classes
// come from the framework class table; this file gives them storage and behaviour and adds
// the concrete colour classes the platform's makers answer:
//   NSColor > NSComponentColor (colorWithColorSpace:components:count:, the sRGB makers),
//             NSCalibratedRGBColor, NSDeviceRGBColor, NSCalibratedWhiteColor, NSDeviceWhiteColor
// Colour spaces are shared immortal objects, one per kind: generic RGB (what the calibrated
// makers use), device RGB, sRGB, generic gray, device gray. A colour keeps its space and its
// components, alpha last, as given: nothing is clamped (the platform allows extended ranges).
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "cocoa/msgsend.h"
#include "foundation/foundation.h"

namespace cocoa::fn {

namespace {

// NSColorSpaceModel.
constexpr NSInteger kGrayModel = 0;
constexpr NSInteger kRGBModel = 1;

struct SpaceKind {
  const char *name;        // localizedName and description
  const char *colorName;   // the colour-space name of the legacy makers' colours
  const char *colorClass;  // the class of those colours
  NSInteger model;
  NSInteger components;  // without alpha
};

enum Space { kGenericRGB, kDeviceRGB, kSRGB, kGenericGray, kDeviceGray, kSpaceCount };

constexpr SpaceKind kSpaces[kSpaceCount] = {
    {"Generic RGB colorspace", "NSCalibratedRGBColorSpace", "NSCalibratedRGBColor", kRGBModel, 3},
    {"Device RGB colorspace", "NSDeviceRGBColorSpace", "NSDeviceRGBColor", kRGBModel, 3},
    {"sRGB IEC61966-2.1 colorspace", "NSCustomColorSpace", "NSComponentColor", kRGBModel, 3},
    {"Generic Gray colorspace", "NSCalibratedWhiteColorSpace", "NSCalibratedWhiteColor", kGrayModel,
     1},
    {"Device Gray colorspace", "NSDeviceWhiteColorSpace", "NSDeviceWhiteColor", kGrayModel, 1},
};

struct SpaceObject : objc_object {
  const SpaceKind *kind;
};

constexpr size_t kMaxComponents = 4;  // RGB and alpha

struct ColorObject : objc_object {
  id space;  // immortal
  NSInteger count;
  double components[kMaxComponents];
};

// What a colour or space made with alloc/init, which has no components, answers: no model, no
// components, alpha 1.
constexpr SpaceKind kNoSpace = {"NSColorSpace", "NSColorSpace", "NSColor", -1, 0};

const SpaceKind &kind_of_space(id space) {
  const SpaceKind *kind = space == nullptr ? nullptr : static_cast<SpaceObject *>(space)->kind;
  return kind == nullptr ? kNoSpace : *kind;
}
ColorObject *color(id self) {
  return static_cast<ColorObject *>(self);
}

id space_object(Space which) {
  static id spaces[kSpaceCount] = {};
  static bool made = [] {
    for (int i = 0; i < kSpaceCount; ++i) {
      spaces[i] = class_createInstance(cls("NSColorSpace"), 0);
      static_cast<SpaceObject *>(spaces[i])->kind = &kSpaces[i];
      cocoa::rt::make_immortal(spaces[i]);
    }
    return true;
  }();
  (void)made;
  return spaces[which];
}

bool is_space(id object) {
  static Class space_class = cls("NSColorSpace");
  return is_kind_of(object, space_class);
}

// +1 colour of the class, in the space, with count components (alpha last).
id make_color(const char *className, id space, const double *components, NSInteger count) {
  id made = class_createInstance(cls(className), 0);
  ColorObject *c = color(made);
  c->space = space;
  c->count = count;
  for (NSInteger i = 0; i < count; ++i) c->components[i] = components[i];
  return made;
}

// The legacy makers: a colour of the space's own class.
id legacy(Space which, std::initializer_list<double> components) {
  id space = space_object(which);
  return autorelease(make_color(kSpaces[which].colorClass, space, components.begin(),
                                static_cast<NSInteger>(components.size())));
}

// ---- NSColorSpace.

id generic_rgb(id, SEL) {
  return space_object(kGenericRGB);
}
id device_rgb(id, SEL) {
  return space_object(kDeviceRGB);
}
id srgb(id, SEL) {
  return space_object(kSRGB);
}
id generic_gray(id, SEL) {
  return space_object(kGenericGray);
}
id device_gray(id, SEL) {
  return space_object(kDeviceGray);
}
NSInteger space_model(id self, SEL) {
  return kind_of_space(self).model;
}
NSInteger space_components(id self, SEL) {
  return kind_of_space(self).components;
}
id space_name(id self, SEL) {
  return constant_string(kind_of_space(self).name);
}

// ---- NSColor, class side.

id color_with_space(id, SEL, id space, const double *components, NSInteger count) {
  if (space == nullptr || !is_space(space)) {
    raise(NSInvalidArgumentException,
          "*** +[NSColor colorWithColorSpace:components:count:]: no colour space");
  }
  const SpaceKind &kind = kind_of_space(space);
  if (count != kind.components + 1 || components == nullptr) {
    raise(NSInvalidArgumentException, "*** +[NSColor colorWithColorSpace:components:count:]: " +
                                          std::to_string(count) + " components for " + kind.name +
                                          ", which takes " + std::to_string(kind.components + 1));
  }
  return autorelease(make_color("NSComponentColor", space, components, count));
}

id calibrated_rgb(id, SEL, double r, double g, double b, double a) {
  return legacy(kGenericRGB, {r, g, b, a});
}
id device_rgb_color(id, SEL, double r, double g, double b, double a) {
  return legacy(kDeviceRGB, {r, g, b, a});
}
id srgb_color(id, SEL, double r, double g, double b, double a) {
  return legacy(kSRGB, {r, g, b, a});
}
id calibrated_white(id, SEL, double w, double a) {
  return legacy(kGenericGray, {w, a});
}
id device_white(id, SEL, double w, double a) {
  return legacy(kDeviceGray, {w, a});
}

// ---- NSColor, instance side.

// "Generic RGB colorspace 1 0 0 1": the space's name (the legacy colours: their colour-space
// name) and the components.
std::string color_text(id self) {
  const ColorObject *c = color(self);
  const SpaceKind &kind = kind_of_space(c->space);
  std::string text =
      strcmp(object_getClassName(self), "NSComponentColor") == 0 ? kind.name : kind.colorName;
  for (NSInteger i = 0; i < c->count; ++i) {
    char number[32];
    snprintf(number, sizeof number, " %g", c->components[i]);
    text += number;
  }
  return text;
}

// A component of one model, asked of a colour of another, raises as on the platform.
double component(id self, NSInteger model, NSInteger index, const char *selector) {
  const ColorObject *c = color(self);
  if (kind_of_space(c->space).model != model) {
    raise(NSInvalidArgumentException, std::string("*** -") + selector +
                                          " not valid for the NSColor " + color_text(self) +
                                          "; need to first convert colorspace.");
  }
  return c->components[index];
}

id color_space(id self, SEL) {
  return color(self)->space;
}
id color_space_name(id self, SEL) {
  const ColorObject *c = color(self);
  return constant_string(kind_of_space(c->space).colorName);
}
NSInteger number_of_components(id self, SEL) {
  return color(self)->count;
}
void get_components(id self, SEL, double *out) {
  const ColorObject *c = color(self);
  for (NSInteger i = 0; i < c->count; ++i) out[i] = c->components[i];
}
double red(id self, SEL) {
  return component(self, kRGBModel, 0, "redComponent");
}
double green(id self, SEL) {
  return component(self, kRGBModel, 1, "greenComponent");
}
double blue(id self, SEL) {
  return component(self, kRGBModel, 2, "blueComponent");
}
double white(id self, SEL) {
  return component(self, kGrayModel, 0, "whiteComponent");
}
double alpha(id self, SEL) {
  const ColorObject *c = color(self);
  return c->count == 0 ? 1.0 : c->components[c->count - 1];
}
void get_rgba(id self, SEL, double *r, double *g, double *b, double *a) {
  double values[4] = {component(self, kRGBModel, 0, "getRed:green:blue:alpha:"),
                      color(self)->components[1], color(self)->components[2], alpha(self, nullptr)};
  double *out[4] = {r, g, b, a};
  for (int i = 0; i < 4; ++i)
    if (out[i] != nullptr) *out[i] = values[i];
}
id color_description(id self, SEL) {
  return autorelease(make_string_utf8(color_text(self)));
}
// Equal colours: the same space and the same components.
BOOL color_is_equal(id self, SEL, id other) {
  static Class color_class = cls("NSColor");
  if (self == other) return YES;
  if (!is_kind_of(other, color_class)) return NO;
  const ColorObject *a = color(self);
  const ColorObject *b = color(other);
  if (a->space != b->space || a->count != b->count) return NO;
  for (NSInteger i = 0; i < a->count; ++i)
    if (a->components[i] != b->components[i]) return NO;
  return YES;
}
// Over the space and the components' bits, -0 taken as 0 since the two are equal.
NSUInteger color_hash(id self, SEL) {
  const ColorObject *c = color(self);
  double values[kMaxComponents] = {};
  for (NSInteger i = 0; i < c->count; ++i)
    values[i] = c->components[i] == 0.0 ? 0.0 : c->components[i];
  return reinterpret_cast<NSUInteger>(c->space) ^
         fnv1a(values, static_cast<size_t>(c->count) * sizeof(double));
}

std::span<const MethodRecord> kSpaceClassMethods() {
  static const MethodRecord table[] = {
      {"genericRGBColorSpace", imp(generic_rgb), "@16@0:8"},
      {"deviceRGBColorSpace", imp(device_rgb), "@16@0:8"},
      {"sRGBColorSpace", imp(srgb), "@16@0:8"},
      {"genericGrayColorSpace", imp(generic_gray), "@16@0:8"},
      {"deviceGrayColorSpace", imp(device_gray), "@16@0:8"},
  };
  return table;
}
std::span<const MethodRecord> kSpaceMethods() {
  static const MethodRecord table[] = {
      {"colorSpaceModel", imp(space_model), "q16@0:8"},
      {"numberOfColorComponents", imp(space_components), "q16@0:8"},
      {"localizedName", imp(space_name), "@16@0:8"},
      {"description", imp(space_name), "@16@0:8"},
      {"copyWithZone:", imp(copy_of_immutable), "@24@0:8^{_NSZone=}16"},
  };
  return table;
}
std::span<const MethodRecord> kColorClassMethods() {
  static const MethodRecord table[] = {
      {"colorWithColorSpace:components:count:", imp(color_with_space), "@40@0:8@16r^d24q32"},
      {"colorWithCalibratedRed:green:blue:alpha:", imp(calibrated_rgb), "@48@0:8d16d24d32d40"},
      {"colorWithDeviceRed:green:blue:alpha:", imp(device_rgb_color), "@48@0:8d16d24d32d40"},
      {"colorWithSRGBRed:green:blue:alpha:", imp(srgb_color), "@48@0:8d16d24d32d40"},
      {"colorWithRed:green:blue:alpha:", imp(srgb_color), "@48@0:8d16d24d32d40"},
      {"colorWithCalibratedWhite:alpha:", imp(calibrated_white), "@32@0:8d16d24"},
      {"colorWithDeviceWhite:alpha:", imp(device_white), "@32@0:8d16d24"},
  };
  return table;
}
std::span<const MethodRecord> kColorMethods() {
  static const MethodRecord table[] = {
      {"colorSpace", imp(color_space), "@16@0:8"},
      {"colorSpaceName", imp(color_space_name), "@16@0:8"},
      {"numberOfComponents", imp(number_of_components), "q16@0:8"},
      {"getComponents:", imp(get_components), "v24@0:8^d16"},
      {"redComponent", imp(red), "d16@0:8"},
      {"greenComponent", imp(green), "d16@0:8"},
      {"blueComponent", imp(blue), "d16@0:8"},
      {"whiteComponent", imp(white), "d16@0:8"},
      {"alphaComponent", imp(alpha), "d16@0:8"},
      {"getRed:green:blue:alpha:", imp(get_rgba), "v48@0:8^d16^d24^d32^d40"},
      {"description", imp(color_description), "@16@0:8"},
      {"isEqual:", imp(color_is_equal), "c24@0:8@16"},
      {"hash", imp(color_hash), "Q16@0:8"},
      {"copyWithZone:", imp(copy_of_immutable), "@24@0:8^{_NSZone=}16"},
  };
  return table;
}

}  // namespace

// After the framework class table, which has NSColor and NSColorSpace without storage.
void register_colors() {
  Class space = framework_class_with_storage("NSColorSpace", sizeof(SpaceObject));
  add_methods(space, kSpaceMethods());
  add_methods(space->peer, kSpaceClassMethods());
  Class color_class = framework_class_with_storage("NSColor", sizeof(ColorObject));
  add_methods(color_class, kColorMethods());
  add_methods(color_class->peer, kColorClassMethods());
  for (const char *concrete : {"NSComponentColor", "NSCalibratedRGBColor", "NSDeviceRGBColor",
                               "NSCalibratedWhiteColor", "NSDeviceWhiteColor"}) {
    register_class({concrete, "NSColor", "AppKit", 0, 0, {}, {}});
  }
}

}  // namespace cocoa::fn

// global_module.cpp: the table of global functions.
#include "classes/geometry/global_module.h"

#include <array>

namespace {

// One row per function: {function, nullptr, declaration, 4, 0, 0, nullptr}. The table holds no
// function yet; written with rows, std::array deduces its size from them.
std::array<REALmethodDefinition, 0> globalMethodRows{};

}  // namespace

const std::span<REALmethodDefinition> globalMethods{globalMethodRows};

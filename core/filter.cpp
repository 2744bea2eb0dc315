#include "core/filter.h"

// Defined here so the vtable and type information of Filter are emitted once,
// in the library, instead of in every unit that sees the class.
Filter::~Filter() = default;

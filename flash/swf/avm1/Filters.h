// flash.filters values as the host's display objects exchange them with scripts.
#pragma once

#include <optional>

#include "FilterParams.h"
#include "Realm.h"
#include "Value.h"

namespace swf::avm1 {

// A new object of P's flash.filters class holding P (undefined when a script replaced the class).
Value NewFilter(Realm& R, const FilterParams& P);
// The values of a flash.filters object; nothing for anything else.
std::optional<FilterParams> ReadFilter(const Value& V);

}  // namespace swf::avm1

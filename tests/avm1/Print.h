// Readable gtest output for values.
#pragma once

#include <ostream>

#include "Value.h"

namespace swf::avm1 {

// gtest calls this to print a Value: the type name, then a string in quotes or any other primitive
// except undefined and null as its version 7 text; objects print only the type.
inline void PrintTo(const Value& V, std::ostream* Os)
{
    *Os << TypeName(V.GetType());
    if (V.IsString())
        *Os << " \"" << V.AsString() << '"';
    else if (V.IsPrimitive() && !V.IsUndefined() && !V.IsNull())
        *Os << ' ' << ToString(V, 7);
}

}  // namespace swf::avm1

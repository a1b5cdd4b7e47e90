// XML text escaping shared by the XML classes and ExternalInterface.
#pragma once

#include <string>
#include <string_view>

namespace swf::avm1 {

// Appends S with &, <, >, " and ' written as their entities.
void AppendXmlEscaped(std::string& Out, std::string_view S);

}  // namespace swf::avm1

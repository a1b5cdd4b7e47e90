// The disassembler: action lists as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Actions.h"

namespace swf {

// One line per action, nested bodies indented two spaces per level below their action, e.g.
//   Push "osdstr", 1024, 1.5, r1, c3, null
//   If L2
//   DefineFunction2 "f" (r1:a, b) regs=3 flags=PreloadThis|PreloadGlobal
// Strings are quoted; quotes, backslashes and control bytes are escaped, other bytes printed as is.
std::vector<std::string> Disassemble(const ActionList& L, int Indent = 0);

// S in double quotes as Disassemble writes strings.
std::string Quote(std::string_view S);

}  // namespace swf

// Objects a for..in loop lists more names for than their own properties: a clip lists its children.
#pragma once

#include <string>
#include <vector>

namespace swf::avm1 {

class ChildNames {
public:
    // Appends, in for..in order, the names of the objects Object::NamedChild finds that the loop
    // visits after the own properties.
    virtual void AppendChildNames(std::vector<std::string>& Out) = 0;

protected:
    ~ChildNames() = default;
};

}  // namespace swf::avm1

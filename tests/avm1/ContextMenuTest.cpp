#include <gtest/gtest.h>

#include <string>

#include "Calls.h"
#include "Operators.h"
#include "Realm.h"

using namespace swf::avm1;

namespace {

// A menu with one custom item: hideBuiltInItems turns every built-in item off; copy makes a new
// menu with copies of the items, not the same objects.
TEST(Avm1ContextMenu, BuildHideAndCopy)
{
    Realm R(8);
    Value Menu = New(R, "ContextMenu");
    Value Item = New(R, "ContextMenuItem", {Value("About")});
    Method(R, Prop(R, Menu, "customItems"), "push", {Item});
    struct Case {
        const char* Name;
        const char* Want;
    } ItemCases[] = {{"caption", "About"}, {"separatorBefore", "false"}, {"enabled", "true"}, {"visible", "true"}};
    for (const Case& C : ItemCases)
        EXPECT_EQ(ToString(R, Prop(R, Item, C.Name)), C.Want) << C.Name;

    EXPECT_EQ(ToString(R, Prop(R, Prop(R, Menu, "builtInItems"), "zoom")), "true");
    Method(R, Menu, "hideBuiltInItems");
    Value Copy = Method(R, Menu, "copy");
    for (const char* Name : {"save", "zoom", "quality", "play", "loop", "rewind", "forward_back", "print"}) {
        EXPECT_EQ(ToString(R, Prop(R, Prop(R, Menu, "builtInItems"), Name)), "false") << Name;
        EXPECT_EQ(ToString(R, Prop(R, Prop(R, Copy, "builtInItems"), Name)), "false") << Name;
    }
    Value CopiedItem = Prop(R, Prop(R, Copy, "customItems"), "0");
    EXPECT_EQ(ToString(R, Prop(R, CopiedItem, "caption")), "About");
    EXPECT_FALSE(StrictEquals(CopiedItem, Item));
}

}  // namespace

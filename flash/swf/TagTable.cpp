/*
 * Builds a constant table of tag descriptors from SWF_TAGS and looks codes up in it by binary
 * search, which needs the codes strictly ascending, as the static_assert checks at compile time.
 */
#include "TagTable.h"

#include <algorithm>

#include "TagCodecs.h"

namespace swf {

namespace {

#define SWF_TYPED_DESCRIPTOR(Code, Name, Decoder, Encoder) {Code, #Name, Decoder},
#define SWF_RAW_DESCRIPTOR(Code, Name) {Code, #Name, nullptr},
constexpr TagDescriptor Descriptors[] = {SWF_TAGS(SWF_TYPED_DESCRIPTOR, SWF_RAW_DESCRIPTOR)};
#undef SWF_TYPED_DESCRIPTOR
#undef SWF_RAW_DESCRIPTOR

// Any neighbour pair that is not strictly rising, duplicates included, fails the build.
static_assert(std::ranges::adjacent_find(Descriptors, std::ranges::greater_equal{}, &TagDescriptor::Code) ==
                  std::ranges::end(Descriptors),
              "SWF_TAGS lists each code once, in code order");

}  // namespace

std::span<const TagDescriptor> TagDescriptors() { return Descriptors; }

const TagDescriptor* FindTag(uint16_t Code)
{
    const auto* It = std::ranges::lower_bound(Descriptors, Code, {}, &TagDescriptor::Code);
    return It != std::ranges::end(Descriptors) && It->Code == Code ? It : nullptr;
}

std::string TagName(uint16_t Code)
{
    if (const TagDescriptor* D = FindTag(Code))
        return D->Name;
    // Unnamed codes, such as 16, read as "tag 16".
    return "tag " + std::to_string(Code);
}

}  // namespace swf

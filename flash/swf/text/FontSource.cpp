/*
 * Answers font lookups from an inner FontSource, remembering each answer, failures (nullopt)
 * included, by family or character plus style. Family answers are kept for good; fallback answers
 * are all dropped at once when MaxFallbacks characters are held.
 */
#include "FontSource.h"

namespace swf::text {

std::optional<FontData> CachingFontSource::Find(const std::string& Family, bool Bold, bool Italic)
{
    if (!FInner)
        return std::nullopt;
    auto Key = std::make_tuple(Family, Bold, Italic);
    auto It = FFamilies.find(Key);
    if (It == FFamilies.end())
        It = FFamilies.emplace(Key, FInner->Find(Family, Bold, Italic)).first;
    return It->second;
}

std::optional<FontData> CachingFontSource::Fallback(char32_t Ch, bool Bold, bool Italic)
{
    if (!FInner)
        return std::nullopt;
    auto Key = std::make_tuple(Ch, Bold, Italic);
    if (auto It = FFallbacks.find(Key); It != FFallbacks.end())
        return It->second;
    std::optional<FontData> F = FInner->Fallback(Ch, Bold, Italic);
    // Clearing the whole map bounds its size; later characters ask the inner source again.
    if (FFallbacks.size() >= MaxFallbacks)
        FFallbacks.clear();
    FFallbacks.emplace(Key, F);
    return F;
}

}  // namespace swf::text

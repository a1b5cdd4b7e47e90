// Writing movies: the container, typed tags and whole typed movies, and lossless bitmaps from pixels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Container.h"
#include "Tags.h"

namespace swf {

// The file with its true length; CWS bodies are deflated at zlib's default level (stream header 78 9C).
std::vector<uint8_t> Encode(const SwfMovie& Movie);
void WriteTag(Writer& W, const Tag& T);
void WriteTags(Writer& W, const std::vector<Tag>& Tags);

// The tag code a value is written with.
uint16_t CodeOf(const TagValue& V);
Tag EncodeTag(const TypedTag& T, uint8_t SwfVersion);
std::vector<uint8_t> EncodeMovie(const Movie& M);

// A DefineBitsLossless2 of format 5 from straight (non-premultiplied) RGBA bytes, rows top-down.
DefineBitsLossless MakeLossless2(uint16_t Id, uint16_t Width, uint16_t Height, std::span<const uint8_t> Rgba);

}  // namespace swf

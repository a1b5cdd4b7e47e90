// Internal to the tag layer: the decoders that the tag table (TagTable.h) names, and what the
// encoders (authoring/TagEncoders.h) share with them.
#pragma once

#include "TagTable.h"

namespace swf {

// Bytes of a filter's data after its id (read from R without taking them).
size_t FilterSize(Reader& R, uint8_t Id);

// Tags.cpp
TagValue DecodeEnd(Reader& R, const TagContext& C);
TagValue DecodeShowFrame(Reader& R, const TagContext& C);
TagValue DecodeSetBackgroundColor(Reader& R, const TagContext& C);
TagValue DecodeFileAttributes(Reader& R, const TagContext& C);
TagValue DecodeMetadata(Reader& R, const TagContext& C);
TagValue DecodeProtect(Reader& R, const TagContext& C);
TagValue DecodeScriptLimits(Reader& R, const TagContext& C);
TagValue DecodeFrameLabel(Reader& R, const TagContext& C);
TagValue DecodeDoAction(Reader& R, const TagContext& C);
TagValue DecodeDoInitAction(Reader& R, const TagContext& C);
TagValue DecodeExportAssets(Reader& R, const TagContext& C);
// Serves both RemoveObject (5) and RemoveObject2 (28); TagContext::Code tells the two apart.
TagValue DecodeRemoveObject(Reader& R, const TagContext& C);
TagValue DecodePlaceObject(Reader& R, const TagContext& C);
// Serves PlaceObject2 (26) and PlaceObject3 (70).
TagValue DecodePlaceObject2(Reader& R, const TagContext& C);
// Shared by codes 2, 22, 32 and 83; it tells DefineShape through DefineShape4 apart by
// TagContext::Code.
TagValue DecodeDefineShape(Reader& R, const TagContext& C);
// Shared by DefineMorphShape (46) and DefineMorphShape2 (84).
TagValue DecodeDefineMorphShape(Reader& R, const TagContext& C);
// Sprites hold tags of their own; TagContext::Nesting counts the sprites around a tag.
TagValue DecodeDefineSprite(Reader& R, const TagContext& C);
// Shared by DefineButton (7) and DefineButton2 (34).
TagValue DecodeDefineButton(Reader& R, const TagContext& C);
TagValue DecodeDefineButtonCxform(Reader& R, const TagContext& C);

// BitmapTags.cpp
TagValue DecodeDefineBits(Reader& R, const TagContext& C);
TagValue DecodeJpegTables(Reader& R, const TagContext& C);
// Shared by DefineBitsJPEG2 (21) and DefineBitsJPEG3 (35); DefineBitsJPEG4 (90) stays raw.
TagValue DecodeDefineBitsJpeg(Reader& R, const TagContext& C);
// Shared by DefineBitsLossless (20) and DefineBitsLossless2 (36).
TagValue DecodeDefineBitsLossless(Reader& R, const TagContext& C);

// TextTags.cpp
TagValue DecodeDefineFont(Reader& R, const TagContext& C);
// Shared by DefineFont2 (48) and DefineFont3 (75); DefineFont4 stays raw.
TagValue DecodeDefineFont2(Reader& R, const TagContext& C);
// Shared by DefineFontInfo (13) and DefineFontInfo2 (62).
TagValue DecodeDefineFontInfo(Reader& R, const TagContext& C);
TagValue DecodeDefineFontName(Reader& R, const TagContext& C);
TagValue DecodeDefineFontAlignZones(Reader& R, const TagContext& C);
TagValue DecodeCsmTextSettings(Reader& R, const TagContext& C);
// Shared by DefineText (11) and DefineText2 (33).
TagValue DecodeDefineText(Reader& R, const TagContext& C);
TagValue DecodeDefineEditText(Reader& R, const TagContext& C);

}  // namespace swf

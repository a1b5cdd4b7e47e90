// Internal to the tag layer: the codec functions that the tag table (TagTable.h) names, and the
// codes of the values whose functions live in BitmapTags.cpp and TextTags.cpp.
#pragma once

#include "TagTable.h"

namespace swf {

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
TagValue DecodeRemoveObject(Reader& R, const TagContext& C);
TagValue DecodePlaceObject(Reader& R, const TagContext& C);
TagValue DecodePlaceObject2(Reader& R, const TagContext& C);
TagValue DecodeDefineShape(Reader& R, const TagContext& C);
TagValue DecodeDefineSprite(Reader& R, const TagContext& C);
TagValue DecodeDefineButton(Reader& R, const TagContext& C);
TagValue DecodeDefineButtonCxform(Reader& R, const TagContext& C);

void EncodeEnd(const EndTag& T, Writer& W, uint8_t SwfVersion);
void EncodeShowFrame(const ShowFrame& T, Writer& W, uint8_t SwfVersion);
void EncodeSetBackgroundColor(const SetBackgroundColor& T, Writer& W, uint8_t SwfVersion);
void EncodeFileAttributes(const FileAttributes& T, Writer& W, uint8_t SwfVersion);
void EncodeMetadata(const Metadata& T, Writer& W, uint8_t SwfVersion);
void EncodeProtect(const Protect& T, Writer& W, uint8_t SwfVersion);
void EncodeScriptLimits(const ScriptLimits& T, Writer& W, uint8_t SwfVersion);
void EncodeFrameLabel(const FrameLabel& T, Writer& W, uint8_t SwfVersion);
void EncodeDoAction(const DoAction& T, Writer& W, uint8_t SwfVersion);
void EncodeDoInitAction(const DoInitAction& T, Writer& W, uint8_t SwfVersion);
void EncodeExportAssets(const ExportAssets& T, Writer& W, uint8_t SwfVersion);
void EncodeRemoveObject(const RemoveObject& T, Writer& W, uint8_t SwfVersion);
void EncodePlaceObject(const PlaceObject& T, Writer& W, uint8_t SwfVersion);
void EncodePlaceObject2(const PlaceObject2& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineShape(const DefineShape& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineSprite(const DefineSprite& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineButton(const DefineButton& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineButtonCxform(const DefineButtonCxform& T, Writer& W, uint8_t SwfVersion);

// BitmapTags.cpp
TagValue DecodeDefineBits(Reader& R, const TagContext& C);
TagValue DecodeJpegTables(Reader& R, const TagContext& C);
TagValue DecodeDefineBitsJpeg(Reader& R, const TagContext& C);
TagValue DecodeDefineBitsLossless(Reader& R, const TagContext& C);

void EncodeDefineBits(const DefineBits& T, Writer& W, uint8_t SwfVersion);
void EncodeJpegTables(const JpegTables& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineBitsJpeg(const DefineBitsJpeg& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineBitsLossless(const DefineBitsLossless& T, Writer& W, uint8_t SwfVersion);

uint16_t TagCodeOf(const DefineBits&);
uint16_t TagCodeOf(const JpegTables&);
uint16_t TagCodeOf(const DefineBitsJpeg& T);
uint16_t TagCodeOf(const DefineBitsLossless& T);

// TextTags.cpp
TagValue DecodeDefineFont(Reader& R, const TagContext& C);
TagValue DecodeDefineFont2(Reader& R, const TagContext& C);
TagValue DecodeDefineFontInfo(Reader& R, const TagContext& C);
TagValue DecodeDefineFontName(Reader& R, const TagContext& C);
TagValue DecodeDefineFontAlignZones(Reader& R, const TagContext& C);
TagValue DecodeCsmTextSettings(Reader& R, const TagContext& C);
TagValue DecodeDefineText(Reader& R, const TagContext& C);
TagValue DecodeDefineEditText(Reader& R, const TagContext& C);

void EncodeDefineFont(const DefineFont& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineFont2(const DefineFont2& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineFontInfo(const DefineFontInfo& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineFontName(const DefineFontName& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineFontAlignZones(const DefineFontAlignZones& T, Writer& W, uint8_t SwfVersion);
void EncodeCsmTextSettings(const CsmTextSettings& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineText(const DefineText& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineEditText(const DefineEditText& T, Writer& W, uint8_t SwfVersion);

uint16_t TagCodeOf(const DefineFont&);
uint16_t TagCodeOf(const DefineFont2& T);
uint16_t TagCodeOf(const DefineFontInfo& T);
uint16_t TagCodeOf(const DefineFontName&);
uint16_t TagCodeOf(const DefineFontAlignZones&);
uint16_t TagCodeOf(const CsmTextSettings&);
uint16_t TagCodeOf(const DefineText& T);
uint16_t TagCodeOf(const DefineEditText&);

}  // namespace swf

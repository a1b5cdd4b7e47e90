// Internal to swfauthoring: the encoders that the tag table (TagTable.h) names, and the codes of
// the values whose encoders live in BitmapTagEncoders.cpp and TextTagEncoders.cpp.
#pragma once

#include "TagTable.h"

namespace swf {

// TagEncoders.cpp
void EncodeEnd(const EndTag& T, Writer& W, uint8_t SwfVersion);
// Every encoder takes the value, the Writer its body goes to, and the movie's SWF version. Of the
// encoders in TagEncoders.cpp, only PlaceObject2 and DefineSprite read the version.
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
void EncodeDefineMorphShape(const DefineMorphShape& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineSprite(const DefineSprite& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineButton(const DefineButton& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineButtonCxform(const DefineButtonCxform& T, Writer& W, uint8_t SwfVersion);

// BitmapTagEncoders.cpp
void EncodeDefineBits(const DefineBits& T, Writer& W, uint8_t SwfVersion);
void EncodeJpegTables(const JpegTables& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineBitsJpeg(const DefineBitsJpeg& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineBitsLossless(const DefineBitsLossless& T, Writer& W, uint8_t SwfVersion);

// CodeOf reaches these overloads through its generic case. Each gives the code that a bitmap value
// is written with. The overloads taking a named T choose among codes by fields of T, as the text
// ones below do by Version.
uint16_t TagCodeOf(const DefineBits&);
uint16_t TagCodeOf(const JpegTables&);
uint16_t TagCodeOf(const DefineBitsJpeg& T);
uint16_t TagCodeOf(const DefineBitsLossless& T);

// TextTagEncoders.cpp
void EncodeDefineFont(const DefineFont& T, Writer& W, uint8_t SwfVersion);
// DefineFont2 also writes DefineFont3 bodies; TagCodeOf picks code 75 or 48 from its Version.
void EncodeDefineFont2(const DefineFont2& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineFontInfo(const DefineFontInfo& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineFontName(const DefineFontName& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineFontAlignZones(const DefineFontAlignZones& T, Writer& W, uint8_t SwfVersion);
void EncodeCsmTextSettings(const CsmTextSettings& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineText(const DefineText& T, Writer& W, uint8_t SwfVersion);
void EncodeDefineEditText(const DefineEditText& T, Writer& W, uint8_t SwfVersion);

// Codes for the font and text values. Overloads with a named parameter choose by its Version.
uint16_t TagCodeOf(const DefineFont&);
uint16_t TagCodeOf(const DefineFont2& T);
uint16_t TagCodeOf(const DefineFontInfo& T);
uint16_t TagCodeOf(const DefineFontName&);
uint16_t TagCodeOf(const DefineFontAlignZones&);
uint16_t TagCodeOf(const CsmTextSettings&);
uint16_t TagCodeOf(const DefineText& T);
uint16_t TagCodeOf(const DefineEditText&);

}  // namespace swf

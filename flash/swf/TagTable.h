// The tag table: every tag code the format layer names, in code order, each with its decoder and
// encoder when it has a typed value.
//
// SWF_TAGS(TYPED, RAW) lists TYPED(Code, Name, Decoder, Encoder) for a typed tag and RAW(Code, Name)
// for one kept as UnknownTag. Adding a tag is adding its line here, its value type to TagValue
// (Tags.h), and its functions: the decoder (TagCodecs.h), the encoder and TagCodeOf
// (authoring/TagEncoders.h). The format layer reads the decoder column, swfauthoring the encoder column:
//   TagValue Decoder(Reader& R, const TagContext& C);                // reads all of the body
//   void Encoder(const Value& T, Writer& W, uint8_t SwfVersion);     // writes the body
// Codes that share a value type (DefineShape .. DefineShape4) share its functions; the decoder tells
// them apart by TagContext::Code, the value by its Version.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Tags.h"

#define SWF_TAGS(TYPED, RAW)                                                                           \
    TYPED(0, End, DecodeEnd, EncodeEnd)                                                                \
    TYPED(1, ShowFrame, DecodeShowFrame, EncodeShowFrame)                                              \
    TYPED(2, DefineShape, DecodeDefineShape, EncodeDefineShape)                                        \
    TYPED(4, PlaceObject, DecodePlaceObject, EncodePlaceObject)                                        \
    TYPED(5, RemoveObject, DecodeRemoveObject, EncodeRemoveObject)                                     \
    TYPED(6, DefineBits, DecodeDefineBits, EncodeDefineBits)                                           \
    TYPED(7, DefineButton, DecodeDefineButton, EncodeDefineButton)                                     \
    TYPED(8, JPEGTables, DecodeJpegTables, EncodeJpegTables)                                           \
    TYPED(9, SetBackgroundColor, DecodeSetBackgroundColor, EncodeSetBackgroundColor)                   \
    TYPED(10, DefineFont, DecodeDefineFont, EncodeDefineFont)                                          \
    TYPED(11, DefineText, DecodeDefineText, EncodeDefineText)                                          \
    TYPED(12, DoAction, DecodeDoAction, EncodeDoAction)                                                \
    TYPED(13, DefineFontInfo, DecodeDefineFontInfo, EncodeDefineFontInfo)                              \
    RAW(14, DefineSound)                                                                               \
    RAW(15, StartSound)                                                                                \
    RAW(17, DefineButtonSound)                                                                         \
    RAW(18, SoundStreamHead)                                                                           \
    RAW(19, SoundStreamBlock)                                                                          \
    TYPED(20, DefineBitsLossless, DecodeDefineBitsLossless, EncodeDefineBitsLossless)                  \
    TYPED(21, DefineBitsJPEG2, DecodeDefineBitsJpeg, EncodeDefineBitsJpeg)                             \
    TYPED(22, DefineShape2, DecodeDefineShape, EncodeDefineShape)                                      \
    TYPED(23, DefineButtonCxform, DecodeDefineButtonCxform, EncodeDefineButtonCxform)                  \
    TYPED(24, Protect, DecodeProtect, EncodeProtect)                                                   \
    TYPED(26, PlaceObject2, DecodePlaceObject2, EncodePlaceObject2)                                    \
    TYPED(28, RemoveObject2, DecodeRemoveObject, EncodeRemoveObject)                                   \
    TYPED(32, DefineShape3, DecodeDefineShape, EncodeDefineShape)                                      \
    TYPED(33, DefineText2, DecodeDefineText, EncodeDefineText)                                         \
    TYPED(34, DefineButton2, DecodeDefineButton, EncodeDefineButton)                                   \
    TYPED(35, DefineBitsJPEG3, DecodeDefineBitsJpeg, EncodeDefineBitsJpeg)                             \
    TYPED(36, DefineBitsLossless2, DecodeDefineBitsLossless, EncodeDefineBitsLossless)                 \
    TYPED(37, DefineEditText, DecodeDefineEditText, EncodeDefineEditText)                              \
    TYPED(39, DefineSprite, DecodeDefineSprite, EncodeDefineSprite)                                    \
    TYPED(43, FrameLabel, DecodeFrameLabel, EncodeFrameLabel)                                          \
    RAW(45, SoundStreamHead2)                                                                          \
    TYPED(46, DefineMorphShape, DecodeDefineMorphShape, EncodeDefineMorphShape)                        \
    TYPED(48, DefineFont2, DecodeDefineFont2, EncodeDefineFont2)                                       \
    TYPED(56, ExportAssets, DecodeExportAssets, EncodeExportAssets)                                    \
    RAW(57, ImportAssets)                                                                              \
    RAW(58, EnableDebugger)                                                                            \
    TYPED(59, DoInitAction, DecodeDoInitAction, EncodeDoInitAction)                                    \
    RAW(60, DefineVideoStream)                                                                         \
    RAW(61, VideoFrame)                                                                                \
    TYPED(62, DefineFontInfo2, DecodeDefineFontInfo, EncodeDefineFontInfo)                             \
    RAW(64, EnableDebugger2)                                                                           \
    TYPED(65, ScriptLimits, DecodeScriptLimits, EncodeScriptLimits)                                    \
    RAW(66, SetTabIndex)                                                                               \
    TYPED(69, FileAttributes, DecodeFileAttributes, EncodeFileAttributes)                              \
    TYPED(70, PlaceObject3, DecodePlaceObject2, EncodePlaceObject2)                                    \
    RAW(71, ImportAssets2)                                                                             \
    TYPED(73, DefineFontAlignZones, DecodeDefineFontAlignZones, EncodeDefineFontAlignZones)            \
    TYPED(74, CSMTextSettings, DecodeCsmTextSettings, EncodeCsmTextSettings)                           \
    TYPED(75, DefineFont3, DecodeDefineFont2, EncodeDefineFont2)                                       \
    RAW(76, SymbolClass)                                                                               \
    TYPED(77, Metadata, DecodeMetadata, EncodeMetadata)                                                \
    RAW(78, DefineScalingGrid)                                                                         \
    RAW(82, DoABC)                                                                                     \
    TYPED(83, DefineShape4, DecodeDefineShape, EncodeDefineShape)                                      \
    TYPED(84, DefineMorphShape2, DecodeDefineMorphShape, EncodeDefineMorphShape)                       \
    RAW(86, DefineSceneAndFrameLabelData)                                                              \
    RAW(87, DefineBinaryData)                                                                          \
    TYPED(88, DefineFontName, DecodeDefineFontName, EncodeDefineFontName)                              \
    RAW(89, StartSound2)                                                                               \
    RAW(90, DefineBitsJPEG4)                                                                           \
    RAW(91, DefineFont4)

namespace swf {

// What a decoder knows besides the body.
struct TagContext {
    uint16_t Code = 0;
    uint8_t SwfVersion = 0;
    int Nesting = 0;                                // sprites around the tag
    std::vector<std::string>* Warnings = nullptr;   // tolerated faults, when the caller collects them
};

using TagDecoder = TagValue (*)(Reader& R, const TagContext& C);

struct TagDescriptor {
    uint16_t Code;
    const char* Name;
    TagDecoder Decode;  // nullptr: the tag stays an UnknownTag
};

// All descriptors, in code order.
std::span<const TagDescriptor> TagDescriptors();
// The descriptor of a code, or nullptr when the table does not name it.
const TagDescriptor* FindTag(uint16_t Code);

}  // namespace swf

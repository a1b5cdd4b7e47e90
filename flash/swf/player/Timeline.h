// The loaded movie as the player sees it: the dictionary of characters and, for the root and every
// sprite, its frames (the control tags and scripts of each frame, and the frame labels).
//
// A Library owns the decoded movie; the definitions point into it and stay valid as long as the
// Library lives.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "FilterParams.h"
#include "Tags.h"

namespace swf::player {

// One placement change of a frame: PlaceObject, PlaceObject2/3 or RemoveObject/2, normalised.
struct Control {
    enum Kind : uint8_t { Place, Modify, Replace, Remove };
    Kind Type = Place;
    uint16_t Depth = 0;
    uint16_t CharacterId = 0;           // Place, Replace
    std::optional<Matrix> Transform;
    std::optional<CxForm> ColorTransform;
    std::optional<uint16_t> Ratio;
    std::optional<std::string> Name;
    std::optional<uint16_t> ClipDepth;
    std::optional<std::vector<FilterParams>> Filters;  // PlaceObject3
    std::optional<uint8_t> BlendMode;                  // PlaceObject3
    std::optional<bool> CacheAsBitmap;                 // PlaceObject3
    const ClipActions* Events = nullptr;  // PlaceObject2/3 clip actions
};

struct FrameDef {
    std::vector<Control> Controls;                // in tag order
    std::vector<const ActionBlock*> Actions;      // DoAction blocks, in tag order
    std::vector<size_t> ActionsAt;                // per DoAction: how many Controls come before it
    std::vector<const DoInitAction*> InitActions; // run once, before the frame's other scripts
    std::vector<std::string> Labels;
};

// A button's timeline is one frame that places the characters of its up state: without mouse
// input a button never leaves that state.
struct TimelineDef {
    uint16_t Id = 0;  // 0 for the root
    bool Button = false;
    // Whether its tags end with an End tag right after a ShowFrame. Flash counts another timeline
    // as still loading: it plays to the last frame there is and waits there instead of looping.
    bool Complete = true;
    std::vector<FrameDef> Frames;

    // The frame (0-based) of a label, compared as Flash compares names (case-insensitively).
    std::optional<int> FindLabel(const std::string& Label) const;
};

class Library {
public:
    explicit Library(Movie M);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const Movie& Source() const { return FMovie; }
    const TimelineDef& Root() const { return FRoot; }
    const TimelineDef* Sprite(uint16_t Id) const;  // a sprite's or a button's
    const TagValue* Character(uint16_t Id) const;  // the defining tag, or nullptr
    // The font with glyphs named Name (ignoring case), the one of the style asked for when there
    // are several; nullptr when the movie embeds none of that name.
    const DefineFont2* EmbeddedFont(const std::string& Name, bool Bold, bool Italic) const;
    // CSMTextSettings of a text field, or nullptr.
    const CsmTextSettings* TextSettings(uint16_t FieldId) const;
    // The character ExportAssets gives Name (compared ignoring case; the last export of a name
    // counts), or nothing; whether Id is exported under some name.
    std::optional<uint16_t> Exported(const std::string& Name) const;
    bool IsExported(uint16_t Id) const;

    // ImportAssets: the movies to load (URLs) and, per movie, the local ids and exported names.
    struct Import {
        std::string Url;
        std::vector<std::pair<uint16_t, std::string>> Assets;
    };
    std::vector<Import> Imports() const;
    // Id stands for From's character TheirId (which must live as long as this library); Sprite,
    // Character and Home see through it. Ids this movie defines itself stay its own.
    void AddImport(uint16_t Id, const Library& From, uint16_t TheirId);
    // The library that defines Id (this one, or the one it is imported from), and its id there.
    std::pair<const Library*, uint16_t> Home(uint16_t Id) const;
    const std::vector<std::string>& Warnings() const { return FWarnings; }

private:
    TimelineDef Build(uint16_t Id, const std::vector<TypedTag>& Tags, size_t FrameCount);
    static TimelineDef UpState(const DefineButton& B, const CxForm* Cxform);

    Movie FMovie;
    TimelineDef FRoot;
    std::map<uint16_t, TimelineDef> FSprites;
    std::map<uint16_t, const TagValue*> FCharacters;
    std::map<uint16_t, const CsmTextSettings*> FTextSettings;
    std::map<uint16_t, std::pair<const Library*, uint16_t>> FImported;
    std::map<std::string, uint16_t> FExports;  // by name in lower case
    std::set<uint16_t> FExportedIds;
    std::vector<std::string> FWarnings;
};

// How the player decodes movies: leniently, as Flash plays damaged files (DecodeOptions::Lenient).
inline DecodeOptions AsPlayerReads()
{
    DecodeOptions O;
    O.Lenient = true;
    return O;
}

// Names as Flash compares labels and, before SWF 7, instance names: ASCII case ignored.
bool SameNameIgnoringCase(const std::string& A, const std::string& B);
std::string LowerAscii(std::string S);

// The character id a defining tag defines, or nothing for control tags.
std::optional<uint16_t> DefinedId(const TagValue& V);

}  // namespace swf::player

// Device fonts through GDI: the family the font mapper picks for a name, as its font file's bytes
// for FreeType (a collection whole, with the face's index), and for characters the family lacks,
// the first installed font that has them.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FontSource.h"

namespace flashocx {

class GdiFontSource : public swf::text::FontSource {
public:
    GdiFontSource();
    ~GdiFontSource() override;
    GdiFontSource(const GdiFontSource&) = delete;
    GdiFontSource& operator=(const GdiFontSource&) = delete;

    std::optional<swf::text::FontData> Find(const std::string& Family, bool Bold, bool Italic) override;
    std::optional<swf::text::FontData> Fallback(char32_t Ch, bool Bold, bool Italic) override;

    // The face the mapper chose for the last Find or Fallback answer (for tests and diagnostics).
    std::wstring LastFace() const;

    // One source for the whole process: fonts are read once, whichever control asks.
    static GdiFontSource& Shared();

private:
    struct Face {
        std::wstring Name;   // as GetTextFaceW reports it
        std::optional<swf::text::FontData> Data;
    };
    // The mapper's face for a family name and style; Exact: only when the name is that family's.
    std::optional<Face> Select(const std::wstring& Family, bool Bold, bool Italic, bool Exact, char32_t Need);
    // The selected font's file.
    std::optional<swf::text::FontData> Read(HDC Dc);
    const std::vector<std::wstring>& Candidates();

    std::recursive_mutex FMutex;
    HDC FDc = nullptr;
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> FFiles;  // by file
    std::map<std::wstring, std::optional<swf::text::FontData>> FFaces;          // by face and style
    std::vector<std::wstring> FCandidates;
    bool FEnumerated = false;
    std::wstring FLastFace;
};

}  // namespace flashocx

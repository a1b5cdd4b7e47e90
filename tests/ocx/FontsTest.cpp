// Device fonts through GDI, in the test world (Wine with the Liberation and WenQuanYi fonts and
// Arial replaced by Liberation Sans, as a user's Windows has Arial): the family GDI picks for a
// name comes as a font file FreeType opens, collections with the right face, and characters the
// family lacks come from a font that has them.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "GdiFonts.h"
#include "TextLayout.h"

using flashocx::GdiFontSource;
using swf::text::FontData;

namespace {

struct Face {
    FT_Library Lib = nullptr;
    FT_Face F = nullptr;
    explicit Face(const FontData& D)
    {
        FT_Init_FreeType(&Lib);
        if (FT_New_Memory_Face(Lib, D.Bytes->data(), FT_Long(D.Bytes->size()), D.FaceIndex, &F) != 0)
            F = nullptr;
    }
    ~Face()
    {
        if (F)
            FT_Done_Face(F);
        FT_Done_FreeType(Lib);
    }
    std::string Family() const { return F && F->family_name ? F->family_name : ""; }
    std::string Style() const { return F && F->style_name ? F->style_name : ""; }
    bool Has(char32_t C) const { return F && FT_Get_Char_Index(F, C) != 0; }
};

TEST(GdiFonts, ArialComesAsAFontFileWithArialsMetrics)
{
    GdiFontSource Fonts;
    for (bool Bold : {false, true}) {
        std::optional<FontData> D = Fonts.Find("Arial", Bold, false);
        ASSERT_TRUE(D);
        EXPECT_EQ(Fonts.LastFace(), L"Arial");
        const Face F(*D);
        ASSERT_TRUE(F.F) << "FreeType opens the bytes";
        // Arial itself on Windows, Liberation Sans (same metrics) in the test world.
        EXPECT_TRUE(F.Family() == "Arial" || F.Family() == "Liberation Sans") << F.Family();
        EXPECT_EQ(F.Style(), Bold ? "Bold" : "Regular");
        EXPECT_TRUE(F.Has('o'));
        EXPECT_FALSE(F.Has(U'工'));
    }
    // The file is read once.
    EXPECT_EQ(Fonts.Find("Arial", false, false)->Bytes, Fonts.Find("arial", false, false)->Bytes);
    // A family the system does not have: the font mapper's choice, as GDI text would show it.
    EXPECT_TRUE(Fonts.Find("No Such Family", false, false));
}

TEST(GdiFonts, CollectionsComeWholeWithTheFacesIndex)
{
    GdiFontSource Fonts;
    std::optional<FontData> Plain = Fonts.Find("WenQuanYi Micro Hei", false, false);
    std::optional<FontData> Mono = Fonts.Find("WenQuanYi Micro Hei Mono", false, false);
    ASSERT_TRUE(Plain && Mono);
    EXPECT_EQ(Plain->Bytes, Mono->Bytes) << "one collection file";
    EXPECT_EQ(Plain->FaceIndex, 0);
    EXPECT_EQ(Mono->FaceIndex, 1);
    EXPECT_NE(Plain->Key, Mono->Key);
    EXPECT_EQ(Face(*Plain).Family(), "WenQuanYi Micro Hei");
    EXPECT_EQ(Face(*Mono).Family(), "WenQuanYi Micro Hei Mono");
}

TEST(GdiFonts, CharactersTheFamilyLacksComeFromAFontThatHasThem)
{
    GdiFontSource Fonts;
    for (char32_t C : {U'工', U'控', U'字', U'あ'}) {
        std::optional<FontData> D = Fonts.Fallback(C, false, false);
        ASSERT_TRUE(D) << uint32_t(C);
        EXPECT_TRUE(Face(*D).Has(C)) << uint32_t(C);
    }
    std::optional<FontData> Latin = Fonts.Fallback(U'é', true, false);
    ASSERT_TRUE(Latin);
    EXPECT_TRUE(Face(*Latin).Has(U'é'));
    EXPECT_FALSE(Fonts.Fallback(U'\U0010FFFD', false, false)) << "no font has a private-use plane 16 character";
}

TEST(GdiFonts, TheBuiltInMoviesTextLaysOutWithNothingMissing)
{
    GdiFontSource Fonts;
    swf::text::FaceCache Faces;
    swf::text::TextStyle Style;
    Style.Family = "Arial";
    Style.Bold = true;
    Style.Size = 32;
    const swf::text::Layout L = swf::text::LayOut(Faces, Fonts, "ovix工作室硬解控件 12:34:56", Style);
    EXPECT_TRUE(L.Missing.empty());
    EXPECT_EQ(L.Glyphs.size(), 20u);
}

}  // namespace

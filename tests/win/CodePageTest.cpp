// The test world under Wine: a Chinese system whose ANSI code page is 936, and text converted
// into it.
#include <gtest/gtest.h>

#include <windows.h>

#include "WinText.h"

TEST(WineWorld, AnsiCodePageIs936)
{
    EXPECT_EQ(GetACP(), 936u);
    // "中文" in code page 936 converts to the two wide characters.
    const char Gbk[] = "\xD6\xD0\xCE\xC4";
    wchar_t Wide[8] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, Gbk, -1, Wide, 8), 3);
    EXPECT_EQ(Wide[0], 0x4E2D);
    EXPECT_EQ(Wide[1], 0x6587);
}

TEST(WineWorld, TextThatCodePage936CannotHoldIsReportedLost)
{
    bool Lossless = false;
    EXPECT_EQ(wintext::FromWide(CP_ACP, L"\u4E2D\u6587", &Lossless), "\xD6\xD0\xCE\xC4");
    EXPECT_TRUE(Lossless);
    wintext::FromWide(CP_ACP, L"\u4E2D\u0E01", &Lossless);  // a Thai letter has no bytes in 936
    EXPECT_FALSE(Lossless);
    wintext::FromWide(CP_ACP, L"", &Lossless);
    EXPECT_TRUE(Lossless);
}

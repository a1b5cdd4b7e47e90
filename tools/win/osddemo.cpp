// osddemo: a host of OSD.dll for the demo. It loads the library, calls InitOSD, shows two
// subtitle lines (the second in Chinese) for SECONDS seconds each while it dispatches the
// window messages that carry the engine's ticks, then calls CloseOSD. Each call and its result
// is printed.
//
//   osddemo OSD.dll [SECONDS]
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

using NoArgument = uint8_t(__stdcall*)();
using TextArgument = uint8_t(__stdcall*)(const char*);

std::string ToAnsi(const wchar_t* Text)
{
    const int N = WideCharToMultiByte(CP_ACP, 0, Text, -1, nullptr, 0, nullptr, nullptr);
    std::string Result(N > 0 ? N - 1 : 0, '\0');
    if (N > 1)
        WideCharToMultiByte(CP_ACP, 0, Text, -1, Result.data(), N, nullptr, nullptr);
    return Result;
}

std::string ToUtf8(const wchar_t* Text)
{
    const int N = WideCharToMultiByte(CP_UTF8, 0, Text, -1, nullptr, 0, nullptr, nullptr);
    std::string Result(N > 0 ? N - 1 : 0, '\0');
    if (N > 1)
        WideCharToMultiByte(CP_UTF8, 0, Text, -1, Result.data(), N, nullptr, nullptr);
    return Result;
}

// Dispatch messages for Ms milliseconds.
void Pump(DWORD Ms)
{
    const DWORD Start = GetTickCount();
    for (;;) {
        MSG Msg;
        while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&Msg);
            DispatchMessageW(&Msg);
        }
        const DWORD Spent = GetTickCount() - Start;
        if (Spent >= Ms)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, Ms - Spent, QS_ALLINPUT);
    }
}

void Report(const char* Call, uint8_t Result) { std::printf("osddemo: %s: %s\n", Call, Result ? "true" : "false"); }

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: osddemo OSD.dll [SECONDS]\n", stderr);
        return 2;
    }
    const int Seconds = argc == 3 ? _wtoi(argv[2]) : 4;
    if (Seconds <= 0 || Seconds > 600) {
        std::fprintf(stderr, "osddemo: %s: not a number of seconds from 1 to 600\n", ToUtf8(argv[2]).c_str());
        return 2;
    }
    HMODULE Osd = LoadLibraryW(argv[1]);
    if (!Osd) {
        std::fprintf(stderr, "osddemo: %s: cannot load it (error %lu)\n", ToUtf8(argv[1]).c_str(), GetLastError());
        return 1;
    }
    auto Bind = [Osd](int Ordinal) { return reinterpret_cast<void*>(GetProcAddress(Osd, MAKEINTRESOURCEA(Ordinal))); };
    auto CloseOSD = reinterpret_cast<NoArgument>(Bind(1));
    auto OSDTextout = reinterpret_cast<TextArgument>(Bind(2));
    auto InitOSD = reinterpret_cast<NoArgument>(Bind(5));
    if (!CloseOSD || !OSDTextout || !InitOSD) {
        std::fprintf(stderr, "osddemo: %s: not the OSD library (its exports 1, 2 and 5 are missing)\n",
                     ToUtf8(argv[1]).c_str());
        return 1;
    }

    const uint8_t Init = InitOSD();
    Report("InitOSD", Init);
    if (!Init)
        return 1;
    const wchar_t* Lines[] = {L"TarnelOSD: subtitles on the television picture",
                              L"你好！这是 TarnelOSD 字幕控件"};
    int Failed = 0;
    for (const wchar_t* Line : Lines) {
        const std::string Text = ToAnsi(Line);
        const uint8_t Shown = OSDTextout(Text.c_str());
        std::printf("osddemo: OSDTextout \"%s\": %s\n", ToUtf8(Line).c_str(), Shown ? "true" : "false");
        Failed += !Shown;
        Pump(static_cast<DWORD>(Seconds) * 1000);
    }
    const uint8_t Closed = CloseOSD();
    Report("CloseOSD", Closed);
    FreeLibrary(Osd);
    return Failed || !Closed ? 1 : 0;
}

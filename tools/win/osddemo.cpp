// osddemo: a host of OSD.dll for the demo. It loads the library, calls InitOSD, shows subtitle
// lines, each for its number of seconds while it dispatches the window messages that carry the
// engine's ticks, then calls CloseOSD. Each line starts on the built-in movie loaded afresh
// (OpenFlashStream), so its ticker begins with the line's left end. Each call and its result is
// printed. Without lines it
// shows two of its own (the second in Chinese), SECONDS each (default 4).
//
//   osddemo OSD.dll [SECONDS]
//   osddemo OSD.dll SECONDS LINE [SECONDS LINE]...
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "WinText.h"

namespace {

using NoArgument = uint8_t(__stdcall*)();
using TextArgument = uint8_t(__stdcall*)(const char*);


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
    if (argc < 2 || (argc > 3 && argc % 2)) {
        std::fputs("usage: osddemo OSD.dll [SECONDS]\n"
                   "       osddemo OSD.dll SECONDS LINE [SECONDS LINE]...\n",
                   stderr);
        return 2;
    }
    struct Subtitle {
        const wchar_t* Line;
        int Seconds;
    };
    std::vector<Subtitle> Subtitles;
    if (argc <= 3) {
        for (const wchar_t* Line : {L"TarnelOSD: subtitles on the television picture", L"你好！这是 TarnelOSD 字幕控件"})
            Subtitles.push_back({Line, argc == 3 ? _wtoi(argv[2]) : 4});
    } else {
        for (int I = 2; I < argc; I += 2)
            Subtitles.push_back({argv[I + 1], _wtoi(argv[I])});
    }
    for (int I = 2; I < argc; I += 2) {
        const int Seconds = _wtoi(argv[I]);
        if (Seconds <= 0 || Seconds > 600) {
            std::fprintf(stderr, "osddemo: %s: not a number of seconds from 1 to 600\n",
                         wintext::WideToUtf8(argv[I]).c_str());
            return 2;
        }
    }
    HMODULE Osd = LoadLibraryW(argv[1]);
    if (!Osd) {
        std::fprintf(stderr, "osddemo: %s: cannot load it (error %lu)\n", wintext::WideToUtf8(argv[1]).c_str(),
                     GetLastError());
        return 1;
    }
    auto Bind = [Osd](int Ordinal) { return reinterpret_cast<void*>(GetProcAddress(Osd, MAKEINTRESOURCEA(Ordinal))); };
    auto CloseOSD = reinterpret_cast<NoArgument>(Bind(1));
    auto OSDTextout = reinterpret_cast<TextArgument>(Bind(2));
    auto InitOSD = reinterpret_cast<NoArgument>(Bind(5));
    auto OpenFlashStream = reinterpret_cast<NoArgument>(Bind(6));
    if (!CloseOSD || !OSDTextout || !InitOSD || !OpenFlashStream) {
        std::fprintf(stderr, "osddemo: %s: not the OSD library (its exports 1, 2, 5 and 6 are missing)\n",
                     wintext::WideToUtf8(argv[1]).c_str());
        return 1;
    }

    const uint8_t Init = InitOSD();
    Report("InitOSD", Init);
    if (!Init)
        return 1;
    int Failed = 0;
    for (const Subtitle& S : Subtitles) {
        const uint8_t Opened = OpenFlashStream();
        Report("OpenFlashStream", Opened);
        Failed += !Opened;
        const std::string Text = wintext::WideToAnsi(S.Line);
        const uint8_t Shown = OSDTextout(Text.c_str());
        std::printf("osddemo: OSDTextout \"%s\" for %d s: %s\n", wintext::WideToUtf8(S.Line).c_str(), S.Seconds,
                    Shown ? "true" : "false");
        std::fflush(stdout);
        Failed += !Shown;
        Pump(static_cast<DWORD>(S.Seconds) * 1000);
    }
    const uint8_t Closed = CloseOSD();
    Report("CloseOSD", Closed);
    FreeLibrary(Osd);
    return Failed || !Closed ? 1 : 0;
}

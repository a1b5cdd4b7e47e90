/*
 * Keeps one record per process of the card's bridge calls and submitted buffers, and mirrors them
 * into a dump folder while a session names one. BeginSession opens calls.log for appending and
 * sets the next frame-file number past the highest file already there. Call and Frame append
 * lines; Frame also keeps the buffer in memory, writes it to its own frame file and lets older
 * bytes go past KeptBytesLimit. Every public method takes the one mutex M, and WriteLog, DumpFrame
 * and Report expect it held. The copy methods serve the reading exports, and Reset empties the
 * record while frame ids keep counting.
 */
#include "CardRecord.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "CardConfig.h"

namespace card {

namespace {

std::wstring JoinPath(const std::wstring& Dir, const std::wstring& Name)
{
    // A separator is added only when Dir lacks one, so a folder given with or without a trailing
    // backslash yields the same path.
    if (!Dir.empty() && (Dir.back() == L'\\' || Dir.back() == L'/'))
        return Dir + Name;
    return Dir + L"\\" + Name;
}

// The number N of a file named frame-N.osd (digits only), or 0.
LONG FrameFileNumber(const wchar_t* Name)
{
    if (std::wcsncmp(Name, L"frame-", 6) != 0)
        return 0;
    const wchar_t* P = Name + 6;
    LONG N = 0;
    int Digits = 0;
    // At most nine digits are read, keeping N below 1000000000 so it fits a LONG; with a tenth
    // digit P still points at a digit, the ".osd" comparison fails and the name counts as 0.
    while (*P >= L'0' && *P <= L'9' && Digits < 9) {
        N = N * 10 + (*P - L'0');
        ++P;
        ++Digits;
    }
    // frame-000042.osd gives 42; frame-.osd, frame-7a.osd and frame-7.osd.bak give 0.
    return Digits > 0 && std::wcscmp(P, L".osd") == 0 ? N : 0;
}

// The highest N of the frame-N.osd files in Dir, or 0.
LONG HighestFrameFile(const std::wstring& Dir)
{
    WIN32_FIND_DATAW Found;
    HANDLE Find = FindFirstFileW(JoinPath(Dir, L"frame-*.osd").c_str(), &Found);
    // No matching file gives 0, so the caller's +1 starts numbering at 1.
    if (Find == INVALID_HANDLE_VALUE)
        return 0;
    LONG Highest = 0;
    do {
        const LONG N = FrameFileNumber(Found.cFileName);
        if (N > Highest)
            Highest = N;
    } while (FindNextFileW(Find, &Found));
    FindClose(Find);
    return Highest;
}

std::string Win32Message(DWORD Code)
{
    char Text[256] = {};
    DWORD N = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code, 0,
                             Text, sizeof Text, nullptr);
    // System messages end in CR LF; trimming them keeps the text on one line in the log and on
    // stderr. When no message is found, only "error N" remains.
    while (N > 0 && (Text[N - 1] == '\n' || Text[N - 1] == '\r' || Text[N - 1] == ' '))
        Text[--N] = '\0';
    char Result[300];
    std::snprintf(Result, sizeof Result, "error %lu%s%s", static_cast<unsigned long>(Code), N ? ": " : "", Text);
    return Result;
}

}  // namespace

LONG CopyText(const std::string& Text, char* Buffer, LONG Size)
{
    if (Buffer && Size > 0) {
        // At most Size-1 characters are copied, plus the terminator: a 10-character text with Size
        // 4 gives 3 characters and returns 10, so a caller sees the cut and can retry with Size
        // 11. A null Buffer or a Size of 0 copies nothing and only returns the length.
        const size_t N = Text.size() < static_cast<size_t>(Size) ? Text.size() : static_cast<size_t>(Size) - 1;
        if (N)
            std::memcpy(Buffer, Text.data(), N);
        Buffer[N] = '\0';
    }
    return static_cast<LONG>(Text.size());
}

Record& Record::Instance()
{
    // A function-local static is built on first use with thread-safe initialisation, and its
    // destructor closes the log at process exit.
    static Record R;
    return R;
}

Record::~Record() { CloseLog(); }

void Record::CloseLog()
{
    if (Log != INVALID_HANDLE_VALUE)
        CloseHandle(Log);
    Log = INVALID_HANDLE_VALUE;
}

void Record::Report(const std::string& Text)
{
    // LastError keeps only the latest report, which CopyError hands out.
    LastError = Text;
    const std::string Line = "VirtualCard: " + Text + "\n";
    OutputDebugStringA(Line.c_str());
    HANDLE Err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD Written;
    // The line goes to stderr only when the process has a standard error handle.
    if (Err && Err != INVALID_HANDLE_VALUE)
        WriteFile(Err, Line.data(), static_cast<DWORD>(Line.size()), &Written, nullptr);
}

void Record::SetError(const std::string& Text)
{
    std::lock_guard<std::mutex> L(M);
    Report(Text);
}

bool Record::BeginSession(const std::wstring& NewDir, std::string& Error)
{
    std::lock_guard<std::mutex> L(M);
    // Each new bridge object starts a fresh session: the previous log closes and numbering is
    // recomputed, even for the same folder. Calls and frames already held stay.
    CloseLog();
    Dir = NewDir;
    NextFile = 1;
    if (Dir.empty())
        return true;
    const std::wstring Path = JoinPath(Dir, L"calls.log");
    Log = CreateFileW(Path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Log == INVALID_HANDLE_VALUE) {
        Error = "cannot open " + Narrow(Path) + ": " + Win32Message(GetLastError());
        // On failure Dir is cleared and Log stays closed, so WriteLog and DumpFrame do nothing
        // until a later session succeeds.
        Dir.clear();
        Report(Error);
        return false;
    }
    // Numbering continues after the files already present, so a second session in the same folder
    // does not overwrite frame-000001.osd.
    NextFile = HighestFrameFile(Dir) + 1;
    return true;
}

void Record::WriteLog(const std::string& Line)
{
    if (Log == INVALID_HANDLE_VALUE)
        return;
    const std::string Text = Line + "\n";
    DWORD Written = 0;
    // A failed or short write is reported, but the log stays open and the call is still kept in
    // memory.
    if (!WriteFile(Log, Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr) ||
        Written != Text.size())
        Report("cannot write calls.log in " + Narrow(Dir) + ": " + Win32Message(GetLastError()));
}

LONG Record::DumpFrame(const std::vector<uint8_t>& Bytes)
{
    // Frames are dumped only while calls.log is open; 0 means no file and becomes FileNumber 0 in
    // the frame's info.
    if (Log == INVALID_HANDLE_VALUE)
        return 0;
    wchar_t Name[32];
    // Padded to six digits: NextFile 42 gives frame-000042.osd, and larger numbers simply grow
    // wider.
    std::swprintf(Name, 32, L"frame-%06ld.osd", static_cast<long>(NextFile));
    const std::wstring Path = JoinPath(Dir, Name);
    HANDLE F = CreateFileW(Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD Written = 0;
    bool Ok = F != INVALID_HANDLE_VALUE &&
              WriteFile(F, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) &&
              Written == Bytes.size();
    // The code is taken before CloseHandle so that it describes the failed create or write.
    const DWORD Code = GetLastError();
    if (F != INVALID_HANDLE_VALUE)
        CloseHandle(F);
    if (!Ok) {
        Report("cannot write " + Narrow(Path) + ": " + Win32Message(Code));
        // A partly written file is removed and NextFile does not advance, so the next frame tries
        // the same number again.
        if (F != INVALID_HANDLE_VALUE)
            DeleteFileW(Path.c_str());
        return 0;
    }
    return NextFile++;
}

void Record::Call(const std::string& Line)
{
    std::lock_guard<std::mutex> L(M);
    Calls.push_back(Line);
    WriteLog(Line);
}

uint64_t Record::Frame(const std::string& Line, const RmBufferDescriptor& Descriptor,
                       std::vector<uint8_t>&& Bytes)
{
    std::lock_guard<std::mutex> L(M);
    Calls.push_back(Line);
    WriteLog(Line);

    Entry E;
    E.Info = {};
    E.Info.ByteCount = Descriptor.ByteCount;
    // The descriptor's bytes are copied raw, as many as Info.Descriptor holds.
    std::memcpy(E.Info.Descriptor, &Descriptor, sizeof E.Info.Descriptor);
    E.Info.FileNumber = DumpFrame(Bytes);
    E.Info.Kept = 1;
    KeptBytes += Bytes.size();
    E.Bytes = std::move(Bytes);
    Frames.push_back(std::move(E));

    // Let the oldest frames' bytes go past the limit; the newest always stays.
    while (KeptBytes > KeptBytesLimit && OldestKept + 1 < Frames.size()) {
        // With the 64 MiB limit, three 30 MiB frames total 90 MiB: the first lets its bytes go and
        // 60 MiB remain. A single 70 MiB frame stays kept, because the newest is never trimmed.
        Entry& Old = Frames[OldestKept++];
        KeptBytes -= Old.Bytes.size();
        // Swapping with an empty vector frees the capacity, which clear alone would keep.
        std::vector<uint8_t>().swap(Old.Bytes);
        Old.Info.Kept = 0;
    }
    // FirstId is the id of Frames[0], so after a Reset that dropped five frames, the third new
    // frame gets id 7.
    return FirstId + Frames.size() - 1;
}

void Record::Signalled(uint64_t Id)
{
    std::lock_guard<std::mutex> L(M);
    // An id from before a Reset falls below FirstId and is ignored, so a late completion cannot
    // mark a frame of the new record.
    if (Id >= FirstId && Id - FirstId < Frames.size())
        Frames[static_cast<size_t>(Id - FirstId)].Info.Signalled = 1;
}

void Record::Reset()
{
    std::lock_guard<std::mutex> L(M);
    // FirstId moves on by the frames dropped, so ids still held by pending completions never match
    // new frames.
    FirstId += Frames.size();
    Calls.clear();
    Calls.shrink_to_fit();
    Frames.clear();
    Frames.shrink_to_fit();
    KeptBytes = 0;
    OldestKept = 0;
    LastError.clear();
    // Dumping stays off until the next BeginSession; NextFile is recomputed there.
    CloseLog();
    Dir.clear();
}

LONG Record::CallCount()
{
    std::lock_guard<std::mutex> L(M);
    return static_cast<LONG>(Calls.size());
}

LONG Record::CopyCall(LONG Index, char* Text, LONG Size)
{
    std::lock_guard<std::mutex> L(M);
    // -1 marks an index out of range; otherwise the result is the line's full length, which may
    // exceed Size.
    if (Index < 0 || static_cast<size_t>(Index) >= Calls.size())
        return -1;
    return CopyText(Calls[static_cast<size_t>(Index)], Text, Size);
}

LONG Record::FrameCount()
{
    std::lock_guard<std::mutex> L(M);
    return static_cast<LONG>(Frames.size());
}

LONG Record::CopyFrame(LONG Index, VirtualCardFrameInfo* Info, void* Bytes, ULONG Size)
{
    std::lock_guard<std::mutex> L(M);
    if (Index < 0 || static_cast<size_t>(Index) >= Frames.size())
        return -1;
    const Entry& E = Frames[static_cast<size_t>(Index)];
    // Info alone may be asked for: with a null Bytes the result is 0 after Info is filled. A frame
    // whose bytes were let go has Kept 0 and copies 0 bytes.
    if (Info)
        *Info = E.Info;
    if (!Bytes)
        return 0;
    // At most Size bytes are copied; the frame's full size is in Info.ByteCount.
    const size_t N = E.Bytes.size() < Size ? E.Bytes.size() : Size;
    if (N)
        std::memcpy(Bytes, E.Bytes.data(), N);
    return static_cast<LONG>(N);
}

LONG Record::CopyError(char* Text, LONG Size)
{
    std::lock_guard<std::mutex> L(M);
    return CopyText(LastError, Text, Size);
}

}  // namespace card

// Sound: the sounds of a clip (or of the whole movie) as scripts control them, without audio
// output. A Sound object holds one sound, attached from the library (attachSound) or loaded from
// an MP3 file (loadSound); its plays run on the player's clock, so that position advances and
// onSoundComplete comes when a play ends. Volume and pan belong to the target clip: every Sound
// object of a clip sets and reads the same mix.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Operators.h"
#include "Runtime.h"
#include "Utf8.h"

namespace swf::player {

using avm1::CallArgs;
using avm1::Object;
using avm1::Realm;
using avm1::Value;

namespace {

// Plays at once over the whole movie, and Sound objects loading or playing: more are refused.
constexpr size_t MaxPlays = 32;
constexpr size_t MaxActiveSounds = 64;
constexpr size_t MaxLoadsPerFrame = 64;

// One play of a sound: started at StartMs on the player's clock from OffsetMs into the sound, for
// LengthMs (all its loops); NaN while the sound is still loading.
struct Play {
    double StartMs = 0;
    double OffsetMs = 0;
    int32_t Loops = 1;
};

class SoundState final : public avm1::NativePart {
public:
    std::optional<std::string> Target;  // the clip's path; none for the movie's sounds
    bool HasSound = false;
    double DurationMs = 0;
    std::string Name;  // the linkage name attached, in lower case
    enum class LoadState : uint8_t { None, Pending, Done, Failed } Load = LoadState::None;
    std::string Url;
    bool Streaming = false;
    std::optional<double> BytesTotal;
    std::vector<Play> Plays;
    double PositionMs = 0;  // where the last play stopped
};

Runtime* RuntimeOf(Realm& R)
{
    auto* I = dynamic_cast<avm1::Interpreter*>(R.GetScriptHost());
    return I ? dynamic_cast<Runtime*>(&I->Host()) : nullptr;
}

SoundState* StateOf(const Value& V)
{
    Object* O = V.ObjectOrNull();
    return O ? O->PartOf<SoundState>() : nullptr;
}

// The clip a target path names now (from the root), or nullptr.
ClipObject* ClipAt(Realm& R, const std::string& Path)
{
    auto* I = dynamic_cast<avm1::Interpreter*>(R.GetScriptHost());
    avm1::TimelineObject* Base = I ? I->Host().Root() : nullptr;
    auto* C = Base ? dynamic_cast<ClipObject*>(I->GetPath(*Base, Path).ObjectOrNull()) : nullptr;
    return C && C->Alive() ? C : nullptr;
}

// The mix this object's methods set: its clip's, or the movie's; nullptr while the clip is absent.
SoundMix* MixOf(Realm& R, const SoundState& S)
{
    if (!S.Target) {
        Runtime* Rt = RuntimeOf(R);
        return Rt ? &Rt->Settings().Sound : nullptr;
    }
    ClipObject* C = ClipAt(R, *S.Target);
    return C ? &C->Sound : nullptr;
}

SoundMix* MixOf(CallArgs& A)
{
    SoundState* S = StateOf(A.This);
    return S ? MixOf(A.R, *S) : nullptr;
}

// A number as the mixer takes it: truncated; NaN and numbers beyond 32 bits become the lowest one.
int32_t Level(Realm& R, const Value& V)
{
    const double D = avm1::ToNumber(R, V);
    return D > -2147483649.0 && D < 2147483648.0 ? int32_t(D) : std::numeric_limits<int32_t>::min();
}

int32_t Wrap32(int64_t V) { return int32_t(uint32_t(uint64_t(V))); }

double NowMs(Realm& R)
{
    Runtime* Rt = RuntimeOf(R);
    return Rt ? Rt->TimerMs() : 0;
}

double PlayLength(const SoundState& S, const Play& P)
{
    return std::max(0.0, S.DurationMs - P.OffsetMs) * P.Loops;
}

bool Finished(const SoundState& S, const Play& P, double Now)
{
    return S.Load != SoundState::LoadState::Pending && Now - P.StartMs >= PlayLength(S, P);
}

// Where the latest play is (milliseconds into the sound), or where the last one stopped.
double PositionOf(const SoundState& S, double Now)
{
    if (S.Plays.empty())
        return S.PositionMs;
    const Play& P = S.Plays.back();
    if (S.Load == SoundState::LoadState::Pending)
        return 0;
    if (Finished(S, P, Now))
        return S.DurationMs;
    const double Span = S.DurationMs - P.OffsetMs, Elapsed = std::max(0.0, Now - P.StartMs);
    return Span > 0 ? P.OffsetMs + std::fmod(Elapsed, Span) : P.OffsetMs;
}

void Activate(Realm& R, Object& Self)
{
    Runtime* Rt = RuntimeOf(R);
    if (!Rt)
        return;
    auto& Active = Rt->ActiveSounds;
    if (std::find(Active.begin(), Active.end(), &Self) == Active.end())
        Active.push_back(&Self);
}

size_t PlaysRunning(Runtime& Rt)
{
    size_t N = 0;
    for (Object* O : Rt.ActiveSounds)
        if (auto* S = O->PartOf<SoundState>())
            N += S->Plays.size();
    return N;
}

// ---- construction and the mix

Value SoundConstruct(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    if (!Self || !A.Construct)
        return Value();
    auto S = std::make_unique<SoundState>();
    // A target is kept as text (a clip as its full path) and the clip looked up by it at each call.
    if (!A[0].IsUndefined())
        S->Target = avm1::ToString(A.R, A[0]);
    Self->SetPart(std::move(S));
    return Value();
}

Value GetVolume(CallArgs& A)
{
    const SoundMix* M = MixOf(A);
    return M ? Value(double(M->Volume)) : Value();
}

Value SetVolume(CallArgs& A)
{
    if (SoundMix* M = MixOf(A))
        M->Volume = A.Count() ? Level(A.R, A[0]) : 0;
    return Value();
}

// The pan reads back from the left-to-left level, or the right-to-right one when the left is whole.
Value GetPan(CallArgs& A)
{
    const SoundMix* M = MixOf(A);
    if (!M)
        return Value();
    const int64_t LL = M->LL, RR = M->RR;
    return Value(double(Wrap32(LL != 100 ? 100 - std::llabs(LL) : std::llabs(RR) - 100)));
}

// setPan(p): the side away from p loses p percent; nothing crosses over.
Value SetPan(CallArgs& A)
{
    SoundMix* M = MixOf(A);
    if (!M)
        return Value();
    const int64_t P = A.Count() ? Level(A.R, A[0]) : 0;
    M->LL = Wrap32(P > 0 ? 100 - P : 100);
    M->RR = Wrap32(P < 0 ? 100 + P : 100);
    M->LR = M->RL = 0;
    return Value();
}

struct Channel {
    const char* Name;
    int32_t SoundMix::*Level;
};
// In the order getTransform makes them.
constexpr Channel Channels[] = {{"ll", &SoundMix::LL}, {"lr", &SoundMix::LR}, {"rr", &SoundMix::RR}, {"rl", &SoundMix::RL}};

Value GetTransform(CallArgs& A)
{
    const SoundMix* M = MixOf(A);
    Object* T = M ? A.R.NewObject() : nullptr;
    if (!T)
        return Value();
    for (const Channel& C : Channels)
        A.R.Put(*T, C.Name, Value(double(M->*C.Level)));
    return Value(T);
}

// setTransform(o): the levels o has as its own properties (not its prototypes'); the others stay.
Value SetTransform(CallArgs& A)
{
    SoundMix* M = MixOf(A);
    Object* T = A[0].ObjectOrNull();
    if (!M || !T)
        return Value();
    for (const Channel& C : Channels)
        if (T->FindOwn(C.Name))
            M->*C.Level = avm1::ToInt32(A.R, A.R.Get(*T, C.Name));
    return Value();
}

// ---- the sound

Value DurationOf(Realm&, Object& O)
{
    const SoundState* S = O.PartOf<SoundState>();
    return S && S->HasSound ? Value(std::round(S->DurationMs)) : Value();
}

Value PositionValue(Realm& R, Object& O)
{
    const SoundState* S = O.PartOf<SoundState>();
    return S && S->HasSound ? Value(std::round(PositionOf(*S, NowMs(R)))) : Value();
}

const avm1::NativeAccessor DurationProp{DurationOf, nullptr}, PositionProp{PositionValue, nullptr};

// Once a sound has come, duration and position are read-only properties of the object, unless a
// script has already set both.
void DefineSoundProperties(Object& Self)
{
    if (Self.FindOwn("duration") && Self.FindOwn("position"))
        return;
    Self.DefineNative("duration", &DurationProp, avm1::PropFlag::DontEnum | avm1::PropFlag::DontDelete);
    Self.DefineNative("position", &PositionProp, avm1::PropFlag::DontEnum | avm1::PropFlag::DontDelete);
}

Value GetDuration(CallArgs& A)
{
    Object* O = A.This.ObjectOrNull();
    return O ? DurationOf(A.R, *O) : Value();
}

Value GetPosition(CallArgs& A)
{
    Object* O = A.This.ObjectOrNull();
    return O ? PositionValue(A.R, *O) : Value();
}

Value Nothing(CallArgs&) { return Value(); }

// DefineSound's sample count and rate as milliseconds, or nothing when Lib defines no sound Id.
std::optional<double> EmbeddedDuration(const Library& Lib, uint16_t Id)
{
    const auto [Home, HomeId] = Lib.Home(Id);
    if (!Home)
        return std::nullopt;
    for (const TypedTag& T : Home->Source().Tags) {
        const auto* U = std::get_if<UnknownTag>(&T.Value);
        if (!U || U->Code != 14 || U->Body.size() < 7 || (U->Body[0] | U->Body[1] << 8) != HomeId)
            continue;
        static constexpr double Rates[] = {5512.5, 11025, 22050, 44100};
        const uint32_t Samples = U->Body[3] | U->Body[4] << 8 | U->Body[5] << 16 | uint32_t(U->Body[6]) << 24;
        return Samples * 1000.0 / Rates[(U->Body[2] >> 2) & 3];
    }
    return std::nullopt;
}

// attachSound(name): the sound the movie exports as name; nothing changes for a name it lacks.
Value AttachSound(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    SoundState* S = StateOf(A.This);
    Runtime* Rt = RuntimeOf(A.R);
    if (!S || !Rt || !A.Count())
        return Value();
    const std::string Name = avm1::ToString(A.R, A[0]);
    const std::optional<uint16_t> Id = Rt->Lib().Exported(Name);
    const std::optional<double> Duration = Id ? EmbeddedDuration(Rt->Lib(), *Id) : std::nullopt;
    if (!Duration)
        return Value();
    S->HasSound = true;
    S->DurationMs = *Duration;
    S->Name = LowerAscii(Name);
    S->Load = SoundState::LoadState::None;
    S->BytesTotal.reset();
    S->Plays.clear();
    S->PositionMs = 0;
    DefineSoundProperties(*Self);
    return Value();
}

// start([offset seconds [, loops]]): one more play of the sound, alongside those already playing.
Value Start(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    SoundState* S = StateOf(A.This);
    Runtime* Rt = RuntimeOf(A.R);
    if (!S || !Rt || (!S->HasSound && S->Load != SoundState::LoadState::Pending))
        return Value();
    if (PlaysRunning(*Rt) >= MaxPlays || Rt->ActiveSounds.size() >= MaxActiveSounds) {
        Rt->Warn("Sound.start refused: " + std::to_string(MaxPlays) + " sounds are playing");
        return Value();
    }
    Play P;
    P.StartMs = Rt->TimerMs();
    const double Offset = avm1::ToNumber(A.R, A[0]) * 1000;
    P.OffsetMs = std::isfinite(Offset) && Offset > 0 ? Offset : 0;
    if (S->Load != SoundState::LoadState::Pending)
        P.OffsetMs = std::min(P.OffsetMs, S->DurationMs);
    P.Loops = std::clamp(avm1::ToInt32(A.R, A[1]), 1, 1 << 20);
    S->Plays.push_back(P);
    Activate(A.R, *Self);
    return Value();
}

// stop([name]): the plays of the same target's sounds (all sounds for the movie's), or only of
// the sound attached as name.
Value Stop(CallArgs& A)
{
    SoundState* Own = StateOf(A.This);
    Runtime* Rt = RuntimeOf(A.R);
    if (!Own || !Rt)
        return Value();
    const std::optional<std::string> Name =
        A.Count() && !A[0].IsUndefined() ? std::optional(LowerAscii(avm1::ToString(A.R, A[0]))) : std::nullopt;
    const SoundMix* Scope = Own->Target ? MixOf(A.R, *Own) : nullptr;
    if (Own->Target && !Scope)
        return Value();
    const double Now = Rt->TimerMs();
    for (Object* O : Rt->ActiveSounds) {
        SoundState* S = O->PartOf<SoundState>();
        if (!S || S->Plays.empty() || (Scope && MixOf(A.R, *S) != Scope) || (Name && S->Name != *Name))
            continue;
        S->PositionMs = PositionOf(*S, Now);
        S->Plays.clear();
    }
    return Value();
}

Value GetBytesLoaded(CallArgs& A)
{
    const SoundState* S = StateOf(A.This);
    if (!S || !S->BytesTotal)
        return S && S->Load == SoundState::LoadState::Pending ? Value(0) : Value();
    return Value(*S->BytesTotal);
}

Value GetBytesTotal(CallArgs& A)
{
    const SoundState* S = StateOf(A.This);
    return S && S->BytesTotal ? Value(*S->BytesTotal) : Value();
}

// loadSound(url, streaming): the file comes between frames; a streaming sound plays as it comes.
Value LoadSound(CallArgs& A)
{
    Object* Self = A.This.ObjectOrNull();
    SoundState* S = StateOf(A.This);
    Runtime* Rt = RuntimeOf(A.R);
    if (!S || !Rt || !A.Count())
        return Value();
    if (Rt->ActiveSounds.size() >= MaxActiveSounds &&
        std::find(Rt->ActiveSounds.begin(), Rt->ActiveSounds.end(), Self) == Rt->ActiveSounds.end()) {
        Rt->Warn("Sound.loadSound refused: " + std::to_string(MaxActiveSounds) + " sounds are loading or playing");
        return Value();
    }
    S->Url = avm1::ToString(A.R, A[0]);
    S->Streaming = avm1::ToBoolean(A.R, A[1]);
    S->Load = SoundState::LoadState::Pending;
    S->Plays.clear();
    S->Name.clear();
    Activate(A.R, *Self);
    return Value();
}

// ---- MP3 files

// The length of an MP3 stream in milliseconds: its frames' samples at the first frame's rate.
double Mp3DurationMs(const std::vector<uint8_t>& B, size_t From)
{
    static constexpr uint16_t Bitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1, layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1, layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2 and 2.5, layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2 and 2.5, layers II and III
    };
    static constexpr uint32_t Rates[3][3] = {{11025, 12000, 8000}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    uint64_t Samples = 0;
    uint32_t Rate = 0;
    size_t At = From;
    while (At + 4 <= B.size()) {
        const uint32_t H = uint32_t(B[At]) << 24 | B[At + 1] << 16 | B[At + 2] << 8 | B[At + 3];
        const uint32_t Version = (H >> 19) & 3, Layer = (H >> 17) & 3, BitIndex = (H >> 12) & 15, RateIndex = (H >> 10) & 3;
        if ((H >> 21) != 0x7FF || Version == 1 || Layer == 0 || BitIndex == 0 || BitIndex == 15 || RateIndex == 3) {
            ++At;  // not a frame header: look for the next one
            continue;
        }
        const bool Mpeg1 = Version == 3;
        const int L = 4 - int(Layer);  // 1, 2 or 3
        const uint32_t Kbps = Bitrates[Mpeg1 ? L - 1 : (L == 1 ? 3 : 4)][BitIndex];
        const uint32_t SampleRate = Rates[Version == 0 ? 0 : Version - 1][RateIndex];
        const uint32_t Padding = (H >> 9) & 1;
        const uint32_t FrameSamples = L == 1 ? 384 : (L == 3 && !Mpeg1 ? 576 : 1152);
        const size_t Length = L == 1 ? (12 * Kbps * 1000 / SampleRate + Padding) * 4
                                     : FrameSamples / 8 * Kbps * 1000 / SampleRate + Padding;
        if (!Rate)
            Rate = SampleRate;
        Samples += FrameSamples;
        At += std::max<size_t>(Length, 4);
    }
    return Rate ? Samples * 1000.0 / Rate : 0;
}

uint32_t SyncSafe(const uint8_t* P) { return (P[0] & 0x7F) << 21 | (P[1] & 0x7F) << 14 | (P[2] & 0x7F) << 7 | (P[3] & 0x7F); }

// ID3 text in its encoding byte's form (Latin-1, UTF-16 with a byte order mark, UTF-16BE, UTF-8)
// as UTF-8, up to the first terminator; Rest gets what follows that terminator.
std::string Id3Text(uint8_t Encoding, std::string_view T, std::string_view* Rest = nullptr)
{
    std::string Out;
    if (Encoding == 1 || Encoding == 2) {
        bool Big = Encoding == 2;
        size_t I = 0;
        if (Encoding == 1 && T.size() >= 2) {
            if (uint8_t(T[0]) == 0xFF && uint8_t(T[1]) == 0xFE)
                I = 2;
            else if (uint8_t(T[0]) == 0xFE && uint8_t(T[1]) == 0xFF)
                I = 2, Big = true;
        }
        std::u32string Chars;
        for (; I + 1 < T.size(); I += 2) {
            const char32_t C = Big ? (uint8_t(T[I]) << 8 | uint8_t(T[I + 1])) : (uint8_t(T[I + 1]) << 8 | uint8_t(T[I]));
            if (!C) {
                I += 2;
                break;
            }
            Chars.push_back(C);
        }
        if (Rest)
            *Rest = T.substr(std::min(I, T.size()));
        return avm1::utf8::Encode(Chars);
    }
    const size_t End = std::min(T.find('\0'), T.size());
    if (Rest)
        *Rest = T.substr(std::min(End + 1, T.size()));
    if (Encoding == 3)
        return std::string(T.substr(0, End));
    for (size_t I = 0; I < End; ++I)
        avm1::utf8::Append(Out, char32_t(uint8_t(T[I])));
    return Out;
}

// The names ID3 frames also go by.
const char* FriendlyName(std::string_view Id)
{
    static constexpr std::pair<std::string_view, const char*> Names[] = {
        {"COMM", "comment"}, {"TALB", "album"}, {"TCON", "genre"}, {"TIT2", "songname"},
        {"TPE1", "artist"},  {"TRCK", "track"}, {"TYER", "year"},
    };
    for (const auto& [Frame, Name] : Names)
        if (Frame == Id)
            return Name;
    return nullptr;
}

// The ID3v2 (2.3 or 2.4) tag at the start of B as an object of its text frames and comments, by
// frame id and by friendly name; nullptr without one. End gets where the tag ends.
Object* ReadId3(Realm& R, const std::vector<uint8_t>& B, size_t& End)
{
    End = 0;
    if (B.size() < 10 || B[0] != 'I' || B[1] != 'D' || B[2] != '3')
        return nullptr;
    const uint8_t Major = B[3], Flags = B[5];
    const size_t Size = SyncSafe(&B[6]);
    End = std::min(B.size(), 10 + Size + (Flags & 0x10 ? 10 : 0));
    if (Major < 3 || Major > 4)
        return nullptr;
    Object* Tags = R.NewObject();
    if (!Tags)
        return nullptr;
    Tags->SetProto(nullptr);
    const size_t TagEnd = std::min(B.size(), 10 + Size);
    size_t At = 10;
    if (Flags & 0x40 && At + 4 <= TagEnd)
        At += Major == 4 ? SyncSafe(&B[At]) : (B[At] << 24 | B[At + 1] << 16 | B[At + 2] << 8 | B[At + 3]) + 4;
    avm1::ArrayObject* Comments = nullptr;
    while (At + 10 <= TagEnd && B[At]) {
        const std::string Id(reinterpret_cast<const char*>(&B[At]), 4);
        const size_t Length =
            Major == 4 ? SyncSafe(&B[At + 4]) : size_t(B[At + 4]) << 24 | B[At + 5] << 16 | B[At + 6] << 8 | B[At + 7];
        At += 10;
        if (Length > TagEnd - At)
            break;
        const std::string_view Body(reinterpret_cast<const char*>(&B[At]), Length);
        At += Length;
        if (Body.empty() || (Id[0] != 'T' && Id != "COMM") || Id == "TXXX")
            continue;
        const uint8_t Encoding = uint8_t(Body[0]);
        const char* Friendly = FriendlyName(Id);
        if (Id == "COMM") {
            if (Body.size() < 4)
                continue;
            std::string_view Text;
            Id3Text(Encoding, Body.substr(4), &Text);
            const Value Comment(Id3Text(Encoding, Text));
            R.Put(*Tags, Friendly, Comment);
            if (!Comments && (Comments = R.NewArray()))
                R.Put(*Tags, Id, Value(Comments));
            if (Comments)
                R.Put(*Comments, std::to_string(Comments->Length()), Comment);
            continue;
        }
        const Value Text(Id3Text(Encoding, Body.substr(1)));
        if (Friendly)
            R.Put(*Tags, Friendly, Text);
        R.Put(*Tags, Id, Text);
    }
    return Tags;
}

void Call(Runtime& Rt, Object& Self, const char* Handler, std::initializer_list<Value> Args)
{
    Realm& R = Rt.GetRealm();
    const Value F = R.Get(Self, Handler);
    if (F.ObjectOrNull())
        Rt.Machine().Invoke(F, Value(&Self), std::span<const Value>(Args.begin(), Args.size()));
}

// The file asked for has come (or not): onID3 when it has a tag, then onLoad(success).
void Arrive(Runtime& Rt, Object& Self, SoundState& S)
{
    std::string Error = "the player has no loader";
    std::optional<std::vector<uint8_t>> Bytes;
    if (Rt.Options().Loader)
        Bytes = Rt.Options().Loader(S.Url, Error);
    if (Bytes && !Rt.Budget()->Admits(Bytes->size())) {
        Error = "it would fill the movie's memory budget of " + Rt.Budget()->CapText();
        Bytes.reset();
    }
    if (!Bytes) {
        Rt.Warn(S.Url + " not loaded: " + Error);
        S.Load = SoundState::LoadState::Failed;
        S.Plays.clear();
        Call(Rt, Self, "onLoad", {Value(false)});
        return;
    }
    Realm& R = Rt.GetRealm();
    size_t AudioFrom = 0;
    Object* Tags = ReadId3(R, *Bytes, AudioFrom);
    const double Duration = Mp3DurationMs(*Bytes, AudioFrom);
    S.Load = SoundState::LoadState::Done;
    S.HasSound = true;
    S.DurationMs = 0;
    S.PositionMs = 0;
    S.BytesTotal = double(Bytes->size());
    const double Now = Rt.TimerMs();
    if (S.Streaming)
        S.Plays.assign(1, Play{Now, 0, 1});
    DefineSoundProperties(Self);
    if (Tags) {
        if (!Self.FindOwn("id3"))
            Self.Define("id3", Value(Tags), avm1::PropFlag::DontEnum | avm1::PropFlag::DontDelete | avm1::PropFlag::ReadOnly);
        Call(Rt, Self, "onID3", {Value(true)});
    }
    S.DurationMs = Duration;
    Call(Rt, Self, "onLoad", {Value(true)});
}

}  // namespace

void RunSounds(Runtime& Rt)
{
    // Files arrive, and those their handlers ask for arrive too, up to so many a frame.
    size_t Loads = 0;
    for (bool More = true; More && Loads < MaxLoadsPerFrame;) {
        More = false;
        const std::vector<Object*> Sounds = Rt.ActiveSounds;
        for (Object* O : Sounds) {
            SoundState* S = O->PartOf<SoundState>();
            if (S && S->Load == SoundState::LoadState::Pending && Loads < MaxLoadsPerFrame) {
                Arrive(Rt, *O, *S);
                ++Loads;
                More = true;
            }
        }
    }
    const std::vector<Object*> Sounds = Rt.ActiveSounds;
    for (Object* O : Sounds) {
        SoundState* S = O->PartOf<SoundState>();
        if (!S)
            continue;
        const double Now = Rt.TimerMs();
        size_t Ended = 0;
        std::erase_if(S->Plays, [&](const Play& P) {
            const bool Done = Finished(*S, P, Now);
            Ended += Done;
            return Done;
        });
        if (Ended)
            S->PositionMs = S->DurationMs;
        for (size_t I = 0; I < Ended; ++I)
            Call(Rt, *O, "onSoundComplete", {});
    }
    std::erase_if(Rt.ActiveSounds, [](Object* O) {
        const SoundState* S = O->PartOf<SoundState>();
        return !S || (S->Plays.empty() && S->Load != SoundState::LoadState::Pending);
    });
}

void InstallSound(Realm& R)
{
    Object* Proto = R.NewObject();
    avm1::FunctionObject* Ctor = R.NewNative(SoundConstruct);
    if (!Proto || !Ctor)
        return;
    using avm1::PropFlag::DontEnum;
    const uint16_t Swf6 = DontEnum | avm1::PropFlag::OnlySwf6Up;
    R.DefineMethod(*Proto, "getPan", GetPan);
    R.DefineMethod(*Proto, "getTransform", GetTransform);
    R.DefineMethod(*Proto, "getVolume", GetVolume);
    R.DefineMethod(*Proto, "setPan", SetPan);
    R.DefineMethod(*Proto, "setTransform", SetTransform);
    R.DefineMethod(*Proto, "setVolume", SetVolume);
    R.DefineMethod(*Proto, "stop", Stop);
    R.DefineMethod(*Proto, "attachSound", AttachSound);
    R.DefineMethod(*Proto, "start", Start);
    R.DefineMethod(*Proto, "getDuration", GetDuration, Swf6);
    R.DefineMethod(*Proto, "setDuration", Nothing, Swf6);
    R.DefineMethod(*Proto, "getPosition", GetPosition, Swf6);
    R.DefineMethod(*Proto, "setPosition", Nothing, Swf6);
    R.DefineMethod(*Proto, "loadSound", LoadSound, Swf6);
    R.DefineMethod(*Proto, "getBytesLoaded", GetBytesLoaded, Swf6);
    R.DefineMethod(*Proto, "getBytesTotal", GetBytesTotal, Swf6);
    Ctor->Define("prototype", Value(Proto), avm1::PropFlag::All);
    Proto->Define("constructor", Value(Ctor), DontEnum);
    R.Global()->Define("Sound", Value(Ctor), DontEnum);
}

}  // namespace swf::player

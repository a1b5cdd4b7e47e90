// Movies written to hurt their host: scripts that copy, allocate, recurse or enumerate without
// end, a bitmap that claims 65535 x 65535 pixels, text fields with deeply nested HTML. Each is a
// one-frame movie on a 1024 x 200 stage with a field bound to "osdstr" (light grey device text at
// the top) so that a host's subtitle shows over whatever the movie does.
//
// The frame script stops the timeline, sets w and h, defines work() and makes it the root's
// onEnterFrame, runs Setup and then calls work() once: the hostile part runs while the movie
// loads and again on every frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SwfSample.h"
#include "Tags.h"
#include "TestMovies.h"

namespace osdtest {

struct HostileCase {
    const char* Name;
    const char* What;
    std::vector<uint8_t> Movie;
};

namespace hostile {

using namespace swf;

constexpr int StageWidth = 1024, StageHeight = 200;

// A zlib stream of stored (uncompressed) deflate blocks holding Data.
inline std::vector<uint8_t> ZlibStored(const std::vector<uint8_t>& Data)
{
    std::vector<uint8_t> Z = {0x78, 0x01};
    size_t At = 0;
    do {
        const size_t N = std::min<size_t>(Data.size() - At, 65535);
        const bool Last = At + N == Data.size();
        Z.insert(Z.end(), {uint8_t(Last), uint8_t(N), uint8_t(N >> 8), uint8_t(~N), uint8_t(~N >> 8)});
        Z.insert(Z.end(), Data.begin() + At, Data.begin() + At + N);
        At += N;
    } while (At < Data.size());
    uint32_t A = 1, B = 0;
    for (uint8_t V : Data) {
        A = (A + V) % 65521;
        B = (B + A) % 65521;
    }
    const uint32_t Sum = B << 16 | A;
    Z.insert(Z.end(), {uint8_t(Sum >> 24), uint8_t(Sum >> 16), uint8_t(Sum >> 8), uint8_t(Sum)});
    return Z;
}

// Name = Name + Name, Times times (Name must hold a string).
inline Asm& Double(Asm& A, const char* Name, int Times, const std::string& Label)
{
    A.Push("hostile_i", 0).SetVariable();
    A.Label(Label).Push(Name, Name).GetVariable().Push(Name).GetVariable().Add2().SetVariable();
    A.Push("hostile_i", "hostile_i").GetVariable().Increment().SetVariable();
    return A.Push("hostile_i").GetVariable().Push(Times).Less2().If(Label);
}

// Object.Method(Args...) with the result dropped; Args are pushed as they come (last first).
inline Asm& CallMethod(Asm& A, const char* Object, const char* Method, int ArgCount)
{
    return A.Push(ArgCount, Object).GetVariable().Push(Method).CallMethod();
}

// Object.Member = the function with Body.
inline Asm& SetMethod(Asm& A, const char* Object, const char* Member, ActionList Body)
{
    return A.Push(Object).GetVariable().Push(Member).DefineFunction("", {}, std::move(Body)).SetMember();
}

// for (k in Object) Count++, with the names in register 0.
inline Asm& ForIn(Asm& A, const char* Object, const char* Count, const std::string& Label)
{
    A.Push(Count, 0).SetVariable();
    A.Push(Object).GetVariable().Enumerate2();
    A.Label(Label).StoreRegister(0).Push(Null).Equals2().If(Label + "_end");
    A.Push(Count, Count).GetVariable().Increment().SetVariable().Jump(Label);
    return A.Label(Label + "_end");
}

// Count from 0 while hostile_n < Limit, running Body each time.
inline Asm& Repeat(Asm& A, int Limit, const ActionList& Body, const std::string& Label)
{
    A.Push("hostile_n", 0).SetVariable();
    A.Label(Label);
    for (const Action& X : Body)
        A.Emit(X);
    A.Push("hostile_n", "hostile_n").GetVariable().Increment().SetVariable();
    return A.Push("hostile_n").GetVariable().Push(Limit).Less2().If(Label);
}

inline std::vector<uint8_t> HostileMovie(ActionList Setup, ActionList Work, std::vector<TypedTag> Extra = {})
{
    Movie M = osdtest::SubtitleStage(StageWidth, StageHeight, true, 5);
    for (TypedTag& X : Extra)
        M.Tags.push_back(std::move(X));

    Asm A;
    A.Stop().Push("w", StageWidth).SetVariable().Push("h", StageHeight).SetVariable();
    A.DefineFunction("work", {}, std::move(Work));
    A.Push("onEnterFrame", "work").GetVariable().SetVariable();
    for (Action& X : Setup)
        A.Emit(std::move(X));
    A.Push(0, "work").CallFunction().Pop();
    ActionBlock B;
    B.Actions = A.End().Take();
    M.Tags.emplace_back(DoAction{B});
    M.Tags.emplace_back(ShowFrame{});
    M.Tags.emplace_back(EndTag{});
    return EncodeMovie(M);
}

// An HTML text field (dark text, below the subtitle) named Name at Depth.
inline std::vector<TypedTag> HtmlField(uint16_t Id, const char* Name, uint16_t Depth, std::optional<std::string> Initial)
{
    DefineEditText E;
    E.Id = Id;
    E.Bounds = Rect{0, (StageWidth - 20) * 20, 0, 100 * 20};
    E.Flags = EditFlag::ReadOnly | EditFlag::NoSelect | EditFlag::Html | EditFlag::Multiline | EditFlag::WordWrap;
    E.FontId = 1;
    E.FontHeight = 240;
    E.TextColor = Rgba{0x55, 0x33, 0x77, 0xFF};
    E.InitialText = std::move(Initial);
    PlaceObject2 P;
    P.Depth = Depth;
    P.CharacterId = Id;
    P.Name = Name;
    Matrix T;
    T.TranslateX = 200;
    T.TranslateY = 1400 + 200 * (Depth - 2);
    P.Transform = T;
    return {TypedTag(E), TypedTag(P)};
}

inline std::string Repeated(const std::string& Unit, int N)
{
    std::string S;
    S.reserve(Unit.size() * N);
    for (int i = 0; i < N; ++i)
        S += Unit;
    return S;
}

}  // namespace hostile

// The table of hostile movies.
inline std::vector<HostileCase> HostileCases()
{
    using namespace hostile;
    std::vector<HostileCase> Cases;

    {  // the baseline: what the same run takes with a movie that does no harm
        Asm W;
        W.Push("frames", "frames").GetVariable().Increment().SetVariable();
        Cases.push_back({"Quiet", "a movie that only counts its frames (the baseline)", HostileMovie({}, W.Take())});
    }
    {  // s: 8 MB; then t = s + s without end
        Asm S, W;
        S.Push("s", "xxxxxxxx").SetVariable();
        Double(S, "s", 20, "grow");
        W.Label("spin").Push("t", "s").GetVariable().Push("s").GetVariable().Add2().SetVariable().Jump("spin");
        Cases.push_back({"ConcatLoop", "an 8 MB string s, then t = s + s in an endless loop", HostileMovie(S.Take(), W.Take())});
    }
    {  // a 1 MB string split into a million one-character elements, sorted and joined each frame
        Asm S, W;
        S.Push("s", "hostile!").SetVariable();
        Double(S, "s", 17, "grow");
        W.Push("a", "", 1, "s").GetVariable().Push("split").CallMethod().SetVariable();
        CallMethod(W, "a", "sort", 0).Pop();
        W.Push("t", ",", 1, "a").GetVariable().Push("join").CallMethod().SetVariable();
        Cases.push_back({"SplitSortJoin", "a 1 MB string split into a million elements, sorted and joined every frame",
                         HostileMovie(S.Take(), W.Take())});
    }
    {  // a million new objects pushed onto one array from every onEnterFrame
        Asm S, W, Body;
        S.Push("arr", 0).InitArray().SetVariable();
        Body.Push(0).InitObject();
        CallMethod(Body, "arr", "push", 1).Pop();
        Repeat(W, 1000000, Body.Take(), "push");
        Cases.push_back({"MillionObjects", "a million objects pushed onto an array from every onEnterFrame",
                         HostileMovie(S.Take(), W.Take())});
    }
    {  // valueOf and toString that convert their own object again
        Asm S, W, V, T, Body;
        S.Push("o", 0).InitObject().SetVariable().Push("p", 0).InitObject().SetVariable();
        V.Push("this").GetVariable().Push(1).Add2().Return();
        SetMethod(S, "o", "valueOf", V.Take());
        T.Push("p").Push("this").GetVariable().Add2().Return();
        SetMethod(S, "p", "toString", T.Take());
        Body.Push("t", "o").GetVariable().Push(1).Add2().SetVariable();
        Body.Push("u", "").Push("p").GetVariable().Add2().SetVariable();
        Body.Push("v", "p").GetVariable().Push(1).Subtract().SetVariable();
        Repeat(W, 10000, Body.Take(), "again");
        Cases.push_back({"ConversionRecursion", "valueOf returns this + 1, toString returns \"p\" + this",
                         HostileMovie(S.Take(), W.Take())});
    }
    {  // a.__proto__ = b, b.__proto__ = a: lookups, calls, instanceof and for-in through the loop
        Asm S, W, Body;
        S.Push("a", 0).InitObject().SetVariable().Push("b", 0).InitObject().SetVariable();
        S.Push("a").GetVariable().Push("__proto__", "b").GetVariable().SetMember();
        S.Push("b").GetVariable().Push("__proto__", "a").GetVariable().SetMember();
        S.Push("c", 0, "Object").NewObject().SetVariable();
        S.Push("c").GetVariable().Push("__proto__", "c").GetVariable().SetMember();
        Body.Push("t", "a").GetVariable().Push("missing").GetMember().SetVariable();
        Body.Push("t", 0, "c").GetVariable().Push("nothing").CallMethod().SetVariable();
        Body.Push("t", "a").GetVariable().Push("Array").GetVariable().InstanceOf().SetVariable();
        Body.Push("t", "c").GetVariable().Push("toString").GetMember().SetVariable();
        Asm Loop;
        ForIn(Loop, "a", "k", "keys");
        for (const Action& X : Loop.Take())
            Body.Emit(X);
        Repeat(W, 10000, Body.Take(), "again");
        Cases.push_back({"PrototypeCycle", "objects whose __proto__ chains loop (a -> b -> a, c -> c)",
                         HostileMovie(S.Take(), W.Take())});
    }
    {  // a lossless bitmap that claims 65535 x 65535 pixels with 64 KB of data, drawn on the stage
        DefineBitsLossless Big;
        Big.Version = 2;
        Big.Id = 3;
        Big.Format = 5;
        Big.Width = Big.Height = 65535;
        Big.ZlibData = ZlibStored(std::vector<uint8_t>(65536, 0x80));
        std::vector<TypedTag> Extra = {TypedTag(Big), TypedTag(swfsample::BitmapPanel(4, 3, 4000, 1000))};
        PlaceObject2 P;
        P.Depth = 2;
        P.CharacterId = 4;
        Matrix T;
        T.TranslateX = 200;
        T.TranslateY = 1400;
        P.Transform = T;
        Extra.emplace_back(P);
        Asm W;
        W.Push("frames", "frames").GetVariable().Increment().SetVariable();
        Cases.push_back({"HugeBitmap", "a DefineBitsLossless2 that claims 65535 x 65535 pixels", HostileMovie({}, W.Take(), Extra)});
    }
    {  // s = s + s until something gives, every frame
        Asm W;
        W.Push("s", "x").SetVariable();
        W.Label("grow").Push("s", "s").GetVariable().Push("s").GetVariable().Add2().SetVariable().Jump("grow");
        Cases.push_back({"StringDoubling", "s = s + s without end, from \"x\", every frame", HostileMovie({}, W.Take())});
    }
    {  // HTML nested 50,000 deep as a field's initial text, and 49,152 deep through htmlText every frame
        std::vector<TypedTag> Extra = HtmlField(5, "deep", 2, Repeated("<b>", 50000) + "deep" + Repeated("</b>", 50000));
        std::vector<TypedTag> Second = HtmlField(6, "deeper", 3, std::nullopt);
        Extra.insert(Extra.end(), Second.begin(), Second.end());
        Asm S, W;
        S.Push("frames", 0).SetVariable();
        S.Push("open", "<font size='12'><b><i>").SetVariable().Push("close", "</i></b></font>").SetVariable();
        Double(S, "open", 14, "grow_open");
        Double(S, "close", 14, "grow_close");
        S.Push("deeper").GetVariable().Push("html", true).SetMember();
        W.Push("frames", "frames").GetVariable().Increment().SetVariable();
        W.Push("deeper").GetVariable().Push("htmlText", "open").GetVariable().Push("frames").GetVariable().Add2();
        W.Push("close").GetVariable().Add2().SetMember();
        Cases.push_back({"DeepHtml", "HTML text nested 50,000 tags deep, and 49,152 deep set as htmlText every frame",
                         HostileMovie(S.Take(), W.Take(), Extra)});
    }
    {  // 200,000 more properties on one object every frame, then for-in over all of them
        Asm S, W, Body;
        S.Push("o", 0).InitObject().SetVariable().Push("i", 0).SetVariable();
        W.Push("j", "i").GetVariable().Push(200000).Add2().SetVariable();
        W.Label("fill").Push("o").GetVariable().Push("p", "i").GetVariable().Add2().Push("i").GetVariable().SetMember();
        W.Push("i", "i").GetVariable().Increment().SetVariable();
        W.Push("i").GetVariable().Push("j").GetVariable().Less2().If("fill");
        ForIn(W, "o", "n", "keys");
        Cases.push_back({"HugeForIn", "for-in over one object that gains 200,000 properties every frame",
                         HostileMovie(S.Take(), W.Take())});
    }
    return Cases;
}

}  // namespace osdtest

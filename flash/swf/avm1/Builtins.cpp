#include "Builtins.h"

#include <array>
#include <utility>

#include "Realm.h"

namespace swf::avm1 {

namespace {

using Installer = void (*)(Realm&);

// A built-in made on first use stands as a placeholder for each global it defines.
template <Installer I>
constexpr NativeAccessor Later{nullptr, nullptr, I};

struct Entry {
    Installer Install;
    // The globals it defines, when it is made on first use; none when it is installed with the
    // realm. Flags are theirs.
    std::array<const char*, 2> Globals{};
    uint16_t Flags = PropFlag::DontEnum;
};

constexpr Entry All[] = {
    {InstallObject},
    {InstallFunction},
    {InstallBoolean},
    {InstallNumber},
    {InstallString},
    {InstallArray},
    {InstallDate, {"Date"}},
    {InstallError, {"Error"}},
    {InstallMath, {"Math"}},
    {InstallTimers},
    {InstallBroadcaster},
    {InstallMouse, {"Mouse"}},
    {InstallKey, {"Key"}},
    {InstallMovieClipLoader, {"MovieClipLoader"}},
    {InstallGlobals},
    {InstallAsNative},
    {InstallSystem, {"System"}},
    {InstallAccessibility, {"Accessibility"}},
    {InstallSelection, {"Selection"}},
    {InstallContextMenu, {"ContextMenu", "ContextMenuItem"}},
    {InstallLoadVars, {"LoadVars"}},
    {InstallXml, {"XMLNode", "XML"}},
    {InstallSharedObject, {"SharedObject"}},
    {InstallLocalConnection, {"LocalConnection"}},
    {InstallPrintJob, {"PrintJob"}, PropFlag::DontEnum | PropFlag::OnlySwf7Up},
    {InstallCamera, {"Camera"}},
    {InstallMicrophone, {"Microphone"}},
    {InstallExternalInterface},
    {InstallFileReference},
    {InstallFlash, {"flash"}, PropFlag::DontEnum | PropFlag::OnlySwf8Up},
};

// The placeholder accessor of each entry, by position in All.
template <size_t... N>
constexpr std::array<const NativeAccessor*, sizeof...(N)> MakersOf(std::index_sequence<N...>)
{
    return {&Later<All[N].Install>...};
}
constexpr auto Makers = MakersOf(std::make_index_sequence<std::size(All)>());

}  // namespace

void InstallBuiltins(Realm& R, bool Lazy)
{
    for (size_t I = 0; I < std::size(All); ++I) {
        const Entry& E = All[I];
        if (!Lazy || !E.Globals[0]) {
            E.Install(R);
            continue;
        }
        for (const char* Name : E.Globals)
            if (Name)
                R.DefineLater(Name, Makers[I], E.Flags);
    }
}

}  // namespace swf::avm1

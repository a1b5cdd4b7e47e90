#include "Builtins.h"

namespace swf::avm1 {

namespace {

using Installer = void (*)(Realm&);

constexpr Installer All[] = {
    InstallObject,
    InstallFunction,
    InstallBoolean,
    InstallNumber,
    InstallString,
    InstallArray,
    InstallDate,
    InstallError,
    InstallMath,
    InstallTimers,
    InstallBroadcaster,
    InstallMouse,
    InstallKey,
    InstallMovieClipLoader,
    InstallGlobals,
    InstallSystem,
    InstallAccessibility,
    InstallSelection,
    InstallContextMenu,
    InstallLoadVars,
    InstallXml,
};

}  // namespace

void InstallBuiltins(Realm& R)
{
    for (Installer I : All)
        I(R);
}

}  // namespace swf::avm1

// What the headers widl generates from the contracts need of COM: the Windows headers.
#pragma once

#include <objbase.h>
#include <oaidl.h>

#pragma once
// The text of one recorded host call, as devhost shows and logs it:
// "get_property_sets(17=0Ax1Ba2Cb3Dc4Ed5Fe6Gf7, buffer, 3)". Arguments that
// name an object of the model carry its GUID after the host's id, so that a
// reader can tell which element a call was about.

#include <string>

#include "devhost/model/HostModel.h"

namespace devhost {

// call's function and arguments; object ids that model knows and that have
// a GUID are written "id=GUID".
std::wstring FormatHostCall(const HostCall& call, const HostModel& model);

}  // namespace devhost

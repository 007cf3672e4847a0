#pragma once
// For test programs: registers or removes the virtual camera in the
// current Wine prefix by calling the entry points of the DLL that lies next
// to the running program (what regsvr32 does). COM must be initialised.

#include <windows.h>

namespace virtualcam {

// Both instances, registered in place (repeating it is harmless).
HRESULT RegisterVirtualCamera();
HRESULT UnregisterVirtualCamera();

}  // namespace virtualcam

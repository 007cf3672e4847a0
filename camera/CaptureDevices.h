#pragma once
// The system's video input devices: their friendly names, and the lookup of
// one device by a wanted name or by its position ("#1" to "#9"...).
// COM must already be initialised on the calling thread.

#include "DShowIds.h"
#include "rtl/ComPtr.h"
#include "rtl/StringList.h"
#include "rtl/UnicodeString.h"

// Removes every character up to U+0020 at both ends.
UnicodeString TrimDeviceName(std::wstring_view name);

// Whether the device at the 1-based position with friendlyName answers to
// wanted (already trimmed, never empty): the trimmed friendly name equals it
// with only a-z folded to upper case, or wanted is "#" and one character
// whose code minus '0' is position ("#2" is the second device, "#:" the
// tenth; "#10" is a plain name).
bool DeviceNameMatches(std::wstring_view wanted, std::wstring_view friendlyName, int position);

// Clears list and adds the friendly name of every video input device in
// enumeration order, untrimmed. A device whose property bag or name cannot
// be read ends the list. Returns the failure of the device enumerator or of
// CreateClassEnumerator, else CreateClassEnumerator's result (S_FALSE, with
// an empty list, when there is no device).
HRESULT ListVideoDevices(TStringList& list);

// Looks wanted up among the devices (trimmed; empty means "#1"). On a match
// (the first in enumeration order) binds the device's filter into filter,
// sets deviceSelected to the device's trimmed friendly name and returns the
// binding's result. Returns S_FALSE with no filter when no device matches,
// E_FAIL when there is no device at all, and any other failure of the
// enumeration as it came. deviceSelected is emptied first.
HRESULT FindCaptureDevice(std::wstring_view wanted, UnicodeString& deviceSelected,
                          ComPtr<IBaseFilter>& filter);

#pragma once
// A blank property page for this process, registered while an object of
// this class lives, so that a test can show the system's property frame
// for real (and close it).

#include <windows.h>

// {5A0E7C33-1D84-4B29-A6F2-8C3E0B71D946}
inline constexpr CLSID kBlankPropertyPage = {
    0x5a0e7c33, 0x1d84, 0x4b29, {0xa6, 0xf2, 0x8c, 0x3e, 0x0b, 0x71, 0xd9, 0x46}};

class BlankPropertyPageClass {
 public:
  // Registers the page's class object on this thread's apartment.
  BlankPropertyPageClass();
  ~BlankPropertyPageClass();
  BlankPropertyPageClass(const BlankPropertyPageClass&) = delete;
  BlankPropertyPageClass& operator=(const BlankPropertyPageClass&) = delete;

  HRESULT Registered() const { return registered_; }

 private:
  HRESULT registered_ = E_FAIL;
  DWORD cookie_ = 0;
};

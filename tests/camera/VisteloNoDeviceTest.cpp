// The camera library in a Wine prefix of its own, with no video input
// device: the window says so, closes by itself and nothing is saved.

#include <gtest/gtest.h>

#include <objbase.h>

#include "ScratchFolder.h"
#include "VisteloDriver.h"
#include "virtualcam/VirtualCamSetup.h"

namespace {

TEST(VisteloWithoutDevices, TheWindowSaysSoAndClosesItself) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ASSERT_EQ(virtualcam::UnregisterVirtualCamera(), S_OK);
  VisteloLibrary library;
  ASSERT_TRUE(library.Ready());
  ScratchFolder scratch;
  const std::wstring path = scratch / L"a.bmp";
  WriteFileBytes(path, "picture of an earlier call");
  VisteloLibrary::Boxes().clear();

  // Nothing to do: the script only watches (and rescues a window that
  // stays open).
  WindowScript script;
  unsigned char result = 0xFF;
  const std::string narrow(path.begin(), path.end());
  script.Run([&] { result = library.MuestraCamara(narrow.c_str()); });
  EXPECT_TRUE(script.Failures().empty()) << script.Failures().front();

  EXPECT_EQ(result, 0);
  EXPECT_FALSE(FileExistsW(path));
  EXPECT_EQ(FindCameraWindow(), nullptr);
  ASSERT_EQ(VisteloLibrary::Boxes().size(), 1u);
  const RecordedBox& box = VisteloLibrary::Boxes()[0];
  EXPECT_EQ(box.Text, L"No hay dispositivos de video.\nCerrando.");
  EXPECT_EQ(box.Type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(box.Type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
  EXPECT_EQ(box.WindowCaption, L"Camara  [No hay dispositivos de video]");
}

}  // namespace

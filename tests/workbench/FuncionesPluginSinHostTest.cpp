// The model-tree queries through the plug-in's forwarding functions in a
// host that exports none of the host API: every call answers its neutral
// value, and the queries see an empty model, no picture and no measure.

#include <gtest/gtest.h>

#include <vector>

#include "graphics/Bitmap.h"
#include "host/HostApi.h"
#include "workbench/FuncionesPlugin.h"

namespace {

int hostToken;
void* const kHandle = &hostToken;

class HostWithoutApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_viewer_functions(); }
};

TEST_F(HostWithoutApi, NothingIsBound) {
  EXPECT_EQ(viewer::p_get_all_objects, nullptr);
  EXPECT_EQ(viewer::p_get_childs, nullptr);
  EXPECT_EQ(viewer::p_get_view_rect, nullptr);
  EXPECT_EQ(viewer::p_get_measure, nullptr);
}

TEST_F(HostWithoutApi, QueriesSeeAnEmptyModel) {
  TStringList list;
  list.Add(L"antes");
  ExtraeNombresPropiedades(kHandle, list);
  ExtraeInformacionNombresPropiedades(kHandle, 1, list);
  EXPECT_EQ(list.Count(), 1);

  EXPECT_EQ(DaTotalEntidadesIFC(kHandle), 0);

  std::vector<std::uint64_t> ids{5, 6};
  EXPECT_EQ(SeleccionaTodasLasEntidades(kHandle, ids), 0u);
  EXPECT_TRUE(ids.empty());
}

TEST_F(HostWithoutApi, NoViewGivesNoPictureAndNoMeasureGivesZero) {
  TBitmap bitmap;
  bitmap.SetSize(3, 2);
  bitmap.ScanLine(1)[2] = 0x77;
  EXPECT_FALSE(CopiaPantallaBitmap(kHandle, bitmap));
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.ScanLine(1)[2], 0x77);

  EXPECT_EQ(DaMedida(kHandle), 0.0f);
}

}  // namespace

// The selection road linked without the plug-in's entry points and globals:
// this program is the host (the host model's exported API), makes its own
// main windows and hands the road the one that is to show the selection.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "devhost/model/HostModel.h"
#include "rtl/Files.h"
#include "ui/Dialogs.h"
#include "ui/PageControl.h"
#include "ui/StringGrid.h"
#include "workbench/Seleccion.h"
#include "workbench/VelkaroPrincipal.h"

namespace {

int kPlugin = 0;  // its address is the plug-in handle

// Answers every box and keeps its text; no test here expects a file
// dialog: one fails the test and is cancelled.
class Cajas : public TModalSeam {
 public:
  int ShowMessageBox(const TMessageRequest& request) override {
    Textos.push_back(request.Text);
    return mrOk;
  }
  bool OpenFile(TOpenFileRequest& request) override {
    ADD_FAILURE() << "an open dialog, filter \"" << UnicodeToUtf8(request.Filter) << "\"";
    return false;
  }
  bool SaveFile(TSaveFileRequest& request) override {
    ADD_FAILURE() << "a save dialog, filter \"" << UnicodeToUtf8(request.Filter) << "\"";
    return false;
  }
  std::vector<std::wstring> Textos;
};

using Ventana = std::unique_ptr<TVelkaroPrincipalFormulario, TFreeDeleter>;

class SeleccionSinNucleo : public ::testing::Test {
 protected:
  void SetUp() override {
    Modelo().Reset();
    temp_ = std::make_unique<TempFolderOverride>(carpeta_.MakeFolder(L"temp"));
    SetModalSeam(&cajas_);
  }
  void TearDown() override {
    SetModalSeam(nullptr);
    Modelo().Reset();
  }

  devhost::HostModel& Modelo() { return devhost::TheHostModel(); }
  devhost::ObjectId Elemento(const std::wstring& guid, const std::wstring& name, const std::wstring& tag) {
    devhost::ModelObject object;
    object.Kind = devhost::kKindElement;
    object.EntityType = "IfcColumn";
    object.Sets.push_back(devhost::IdentitySet(guid, name, tag));
    return Modelo().AddObject(std::move(object));
  }
  void CargaIfc() {
    const std::wstring path = carpeta_ / L"modelo.ifc";
    WriteFileBytes(path, "ISO-10303-21;\nEND-ISO-10303-21;\n");
    Modelo().AddLoadedFile(path);
  }
  static Ventana NuevaVentana() { return Ventana(CreateForm<TVelkaroPrincipalFormulario>(&kPlugin, nullptr)); }

  ScratchFolder carpeta_;
  std::unique_ptr<TempFolderOverride> temp_;
  Cajas cajas_;
};

TEST_F(SeleccionSinNucleo, WithoutAWindowTheHostIsNotAsked) {
  Modelo().SetSelection({Elemento(L"A", L"", L"")});
  Modelo().ClearCalls();
  ProcesaCambioSeleccion(&kPlugin, nullptr);
  EXPECT_TRUE(Modelo().Calls().empty());
  EXPECT_TRUE(cajas_.Textos.empty());
}

// Two windows live at once: only the one handed to the road changes.
TEST_F(SeleccionSinNucleo, OnlyTheWindowGivenShowsTheSelection) {
  CargaIfc();
  const auto a = Elemento(L"A", L"Pilar", L"T1");
  const auto b = Elemento(L"B", L"", L"T2");
  Ventana dada = NuevaVentana();
  Ventana otra = NuevaVentana();

  Modelo().SetSelection({a});
  ProcesaCambioSeleccion(&kPlugin, dada.get());
  EXPECT_EQ(dada->GuidActual, L"A");
  ASSERT_TRUE(dada->ElementoTabla.Active());
  EXPECT_EQ(dada->ElementoTabla.State(), dsEdit);
  EXPECT_EQ(dada->ElementoTabla.FieldByName(L"ID_Elemento").AsInteger(), 2);
  EXPECT_EQ(dada->ElementoTabla.FieldByName(L"Name").AsString(), L"Pilar");
  EXPECT_EQ(dada->OpcionesPageControl->ActivePageIndex(), 0);

  Modelo().SetSelection({a, b});
  ProcesaCambioSeleccion(&kPlugin, dada.get());
  EXPECT_EQ(dada->OpcionesPageControl->ActivePageIndex(), 1);
  ASSERT_EQ(dada->RejillaGUID->RowCount(), 3);
  EXPECT_EQ(dada->RejillaGUID->Cells(0, 1), L"A");
  EXPECT_EQ(dada->RejillaGUID->Cells(1, 1), L"Pilar");
  EXPECT_EQ(dada->RejillaGUID->Cells(2, 1), L"T1");
  EXPECT_EQ(dada->RejillaGUID->Cells(0, 2), L"B");
  EXPECT_EQ(dada->RejillaGUID->Cells(1, 2), L"");
  EXPECT_EQ(dada->RejillaGUID->Cells(2, 2), L"T2");

  EXPECT_TRUE(otra->GuidActual.empty());
  EXPECT_FALSE(otra->ElementoTabla.Active());
  EXPECT_EQ(otra->RejillaGUID->RowCount(), 1);
  EXPECT_TRUE(cajas_.Textos.empty());
}

}  // namespace

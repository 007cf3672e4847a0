// The photograph and PDF buttons of the main window: a picture from the
// camera goes into the item's picture and is exported to the data folder;
// a chosen PDF report's path goes into the item's path column.

#include "rtl/Files.h"
#include "ui/Button.h"
#include "ui/DBComboBox.h"
#include "ui/DBCtrlGrid.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBEdit.h"
#include "ui/DBImage.h"
#include "ui/DBNavigator.h"
#include "ui/OpenDialog.h"
#include "workbench/CamaraFoto.h"
#include "workbench/FicherosFoto.h"
#include "workbench/FotoPaneles.h"
#include "workbench/VelkaroPrincipal.h"

void TVelkaroPrincipalFormulario::FotoElementoButtonClick(TObject* sender) {
  auto* boton = dynamic_cast<TButton*>(sender);
  if (!boton) return;
  // The GUID names the exported picture's folder: refused before any
  // picture is taken.
  if (!CompruebaNombreCarpeta(GuidActual)) return;
  const UnicodeString scratch = TomaFotoNueva(LibreriaCamara);
  if (scratch.empty()) return;
  TFotoPanel* entrada = FotoPaneles->DaFotoPanel(boton);
  if (!entrada) return;
  auto* imagen = dynamic_cast<TDBImage*>(entrada->Control);
  if (!imagen) {
    ShowMessage(L"Boton " + boton->Name() + L" no definido");
    return;
  }
  ElementoTabla.Edit();
  imagen->Picture().LoadFromFile(scratch);
  const UnicodeString columnaNombre = imagen->DataField() + L"Nombre";
  const UnicodeString destino = DaNombreImagen(GuidActual, entrada->Apartado, entrada->NumeroFoto);
  CopiaFichero(scratch, destino);
  ElementoTabla.FieldByName(columnaNombre).SetAsString(destino);
}

void TVelkaroPrincipalFormulario::CargarPDFButtonClick(TObject* sender) {
  auto* boton = dynamic_cast<TButton*>(sender);
  if (!boton) return;
  OpenDialog1->Filter = L"Archivos PDF|*.pdf|Todos los archivos|*.*";
  if (!OpenDialog1->Execute()) return;
  const UnicodeString fichero = OpenDialog1->FileName;
  if (!FileExists(fichero)) return;
  TFotoPanel* entrada = FotoPaneles->DaFotoPanel(boton);
  auto* ruta = entrada ? dynamic_cast<TDBEdit*>(entrada->Control) : nullptr;
  if (!ruta || !ruta->DataSource() || !ruta->DataSource()->DataSet()) return;
  TDataSet* dataSet = ruta->DataSource()->DataSet();
  dataSet->Edit();
  dataSet->FieldByName(ruta->DataField()).SetAsString(fichero);
}

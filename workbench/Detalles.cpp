// Pathology photographs and crack witnesses: detail rows made only from a
// camera picture (by SQL, then given the picture through a blob stream),
// deleted with their exported file after a confirmation.

#include <windows.h>

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "ui/DBComboBox.h"
#include "ui/DBCtrlGrid.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBEdit.h"
#include "ui/DBImage.h"
#include "ui/DBNavigator.h"
#include "workbench/CamaraFoto.h"
#include "workbench/FicherosFoto.h"
#include "workbench/VelkaroPrincipal.h"

namespace {

// What differs between the two detail lists.
struct TDetalle {
  TUniTable* Tabla;
  TDataSource* Fuente;
  TDBCtrlGrid* Rejilla;
  const wchar_t* ColumnaImagen;
  const wchar_t* ColumnaClave;
  int Apartado;
};

// Makes the row whose key column holds id the current one; false when the
// dataset does not show it.
bool VeAFila(TDataSet& tabla, const wchar_t* columna, int id) {
  for (tabla.First(); !tabla.Eof(); tabla.Next())
    if (tabla.FieldByName(columna).AsInteger() == id) return true;
  return false;
}

// Whether the file at path holds exactly bytes; false when it cannot be
// read.
bool GuardaLosBytes(const UnicodeString& path, const TBytes& bytes) {
  try {
    TMemoryStream fichero;
    fichero.LoadFromFile(path);
    return fichero.Bytes() == bytes;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

void TVelkaroPrincipalFormulario::AnalisisGenericoDBNavigatorBeforeAction(TObject* sender, TNavigateBtn button) {
  const bool patologia = sender == AnalisisGenericoDBNavigator;
  if (!patologia && sender != EnsayosGeometricosDBNavigator) return;
  const TDetalle detalle = patologia
                               ? TDetalle{&PatologiasTabla, &PatologiasDataSource, PatologiasDBCtrlGrid, L"IMAGEN",
                                          L"ID_Imagen", 2}
                               : TDetalle{&FisuracionTabla, &FisuracionDataSource, TestigosFisuracionDBCtrlGrid,
                                          L"Foto_Fisuracion", L"ID_Testigo_Fisuracion", 3};

  if (button == nbInsert) {
    // Refused before any picture is taken: the GUID names the folder.
    if (!CompruebaNombreCarpeta(GuidActual)) throw EAbort();
    const UnicodeString scratch = TomaFotoNueva(LibreriaCamara);
    if (scratch.empty()) return;
    if (patologia) {
      ConsultaUniQuery.SetSQL(L"insert into Imagen(GUID) values(?)", {GuidActual});
    } else {
      ConsultaUniQuery.SetSQL(L"insert into Fisuracion(GUID,Fecha_Fisuracion) values(?,?)",
                              {GuidActual, DateToIsoText(Date())});
    }
    ConsultaUniQuery.ExecSQL();
    const int id = Get_Last_ID();
    const UnicodeString destino = DaNombreImagen(GuidActual, detalle.Apartado, id);
    CopiaFichero(scratch, destino);
    if (patologia) {
      ConsultaUniQuery.SetSQL(L"update imagen set Nombre_Fichero=?,apartado =2 where ID_Imagen = ?",
                              {destino, std::int64_t{id}});
    } else {
      ConsultaUniQuery.SetSQL(L"update Fisuracion set Nombre_Fichero=?,apartado =3 where ID_Testigo_Fisuracion = ?",
                              {destino, std::int64_t{id}});
    }
    ConsultaUniQuery.ExecSQL();

    // The new row by its own id: another row may have come after it.
    detalle.Tabla->Refresh();
    if (!VeAFila(*detalle.Tabla, detalle.ColumnaClave, id))
      throw Exception(L"No encuentro la fila nueva " + IntToStr(id) + L" para guardar su imagen");
    detalle.Tabla->Edit();
    {
      auto blob = detalle.Tabla->CreateBlobStream(detalle.Tabla->FieldByName(detalle.ColumnaImagen), bmWrite);
      TFileStream fichero(scratch, fmOpenRead);
      blob->CopyFrom(fichero, 0, 1 << 20);
    }
    detalle.Tabla->Refresh();
    AjustaDBCtrlGrid(detalle.Rejilla, detalle.Fuente);
    throw EAbort();
  }

  if (button == nbDelete) {
    const UnicodeString pregunta = patologia ? L"¿Seguro que quiere borrar esta imagen?"
                                             : L"¿Seguro que quiere borrar este testigo de fisuración?";
    if (MessageDlg(pregunta, mtConfirmation, mbYes | mbNo) != mrYes) throw EAbort();
    // The row goes first: a row that cannot be deleted keeps its file. The
    // name comes from the database, which may not be ours: only a file
    // inside the data folder that holds this row's picture goes with it
    // (another model's database may name the same file for its own row).
    const UnicodeString fichero = detalle.Tabla->FieldByName(L"Nombre_Fichero").AsString();
    const bool suyo = DentroDeCarpetaDatos(fichero) &&
                      GuardaLosBytes(fichero, detalle.Tabla->FieldByName(detalle.ColumnaImagen).AsBytes());
    detalle.Tabla->Delete();
    if (suyo) DeleteFileW(fichero.c_str());
    AjustaDBCtrlGrid(detalle.Rejilla, detalle.Fuente);
    throw EAbort();
  }
}

void TVelkaroPrincipalFormulario::PatologiasTablaBeforeInsert(TDataSet*) { throw EAbort(); }

void TVelkaroPrincipalFormulario::PatologiasTablaAfterDelete(TDataSet* dataSet) {
  if (dataSet == &PatologiasTabla) AjustaDBCtrlGrid(PatologiasDBCtrlGrid, &PatologiasDataSource);
  if (dataSet == &FisuracionTabla) AjustaDBCtrlGrid(TestigosFisuracionDBCtrlGrid, &FisuracionDataSource);
}

void TVelkaroPrincipalFormulario::PatologiasDBCtrlGridPaintPanel(TDBCtrlGrid*, int) {}

void AjustaDBCtrlGrid(TDBCtrlGrid* grid, TDataSource* source) {
  TDataSet* dataSet = source->DataSet();
  dataSet->Refresh();
  grid->SetRowCount(std::max(1, dataSet->RecordCount()));
}

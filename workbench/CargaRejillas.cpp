// Rebuilds every item panel from the catalogue, with the field rules and
// the photo button registry that go with them.

#include "ui/DBComboBox.h"
#include "ui/DBCtrlGrid.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBEdit.h"
#include "ui/DBImage.h"
#include "ui/DBNavigator.h"
#include "ui/PageControl.h"
#include "ui/ScrollBox.h"
#include "workbench/CatalogoItems.h"
#include "workbench/FotoPaneles.h"
#include "workbench/VelkaroPrincipal.h"

void TVelkaroPrincipalFormulario::CargaRejillas() {
  const bool conectada = ConexionDB.Connected();
  LimpiaCampos();
  FotoPaneles->Nulo();
  ConexionDB.DataTypeMap.Clear();
  for (const wchar_t* campo : {L"descripcion", L"Nombre_Fichero", L"Texto_Fisuracion", L"Name", L"Tag"})
    ConexionDB.DataTypeMap.AddFieldNameRule(campo, ftString, 300, false, L"");
  NombresColumnas->Clear();
  if (!conectada) return;

  ExtraeNombreColumnas();
  // Pages not shown yet have had no layout: give them the size of the page
  // on show, so the panels' controls are placed against their real width.
  if (TTabSheet* activa = PrincipalPageControl->ActivePage())
    for (int i = 0; i < PrincipalPageControl->PageCount(); ++i)
      if (PrincipalPageControl->Pages(i) != activa) PrincipalPageControl->Pages(i)->SetBoundsRect(activa->BoundsRect());
  FotoPaneles->Anade(L"FotoElementoButton", AnalisisGenericoDBImage, 1);
  for (const TItemInspeccion& item : CatalogoInspeccion())
    AsignaMedicion(item.Pestana, UnicodeString(item.Rotulos), item.Tipo, UnicodeString(item.Columnas),
                   item.Materiales, item.TiposElemento, item.Apartado, UnicodeString(item.Opciones));
  // The crack-witness block goes below the panels of tab 2.
  for (TControl* control :
       std::initializer_list<TControl*>{TestigosFisuracionPanel, TestigosFisuracionDBCtrlGrid, EnsayosGeometricosPanel})
    ColocaAlFinal(control, EnsayosGeometricosScrollBox);
}

// Which item panels an element sees: those whose material and family sets
// hold the element's Material and Familia stand at their natural height,
// the others collapse to height 0 (never hidden, so the panels below move
// up). The pathology block shows for concrete only.

#include "ui/DBComboBox.h"
#include "ui/DBCtrlGrid.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBEdit.h"
#include "ui/DBImage.h"
#include "ui/DBNavigator.h"
#include "ui/PageControl.h"
#include "ui/ScrollBox.h"
#include "workbench/VelkaroPrincipal.h"

int ByteDeCampo(TDBLookupComboBox* combo) {
  TDataSet* dataSet = combo->DataSource() ? combo->DataSource()->DataSet() : nullptr;
  if (!dataSet || !dataSet->Active() || dataSet->IsEmpty()) return 0;
  return dataSet->FieldByName(combo->DataField()).AsInteger() & 0xFF;
}

void TVelkaroPrincipalFormulario::AjustaVisibilidadPaneles() {
  const int material = ByteDeCampo(MaterialDBLookupComboBox);
  const int familia = ByteDeCampo(FamiliaDBLookupComboBox);

  const std::initializer_list<TControl*> patologias = {PatologiasPanel, PatologiasDBCtrlGrid, AnalisisGenericoPanel};
  if (material == 1) {
    for (TControl* control : patologias)
      if (control->Height() == 0) control->SetHeight(static_cast<int>(control->Tag()));
  } else {
    for (TControl* control : patologias) {
      if (control->Tag() == 0) control->SetTag(control->Height());
      control->SetHeight(0);
    }
  }

  // Every height change would lay its box out again: hold layout back until
  // the pass is done, then lay each box out once.
  const std::initializer_list<TScrollBox*> cajas = {
      AnalisisGenericosScrollBox, EnsayosGeometricosScrollBox, MedicionesTecnicasScrollBox,
      MedicionesTecnicasZonaScrollBox, EnsayosOtroTipoScrollBox, AspectosObservarDetalleScrollBox,
      AspectosEspecialistaScrollBox};
  for (TScrollBox* caja : cajas) caja->DisableAlign();
  struct Reanuda {
    const std::initializer_list<TScrollBox*>& cajas;
    ~Reanuda() {
      for (TScrollBox* caja : cajas) caja->EnableAlign();
    }
  } reanuda{cajas};

  // Each message shows at most once per pass: one box per panel would be
  // 125 boxes in a row.
  const bool materialFuera = static_cast<unsigned>(material - 1) % 256 >= 4;
  const bool familiaFuera = static_cast<unsigned>(familia - 1) % 256 >= 6;
  bool avisoMaterial = false;
  bool avisoFamilia = false;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* panel = dynamic_cast<TPanelVelkaro*>(Components(i));
    if (!panel) continue;
    int altura = 0;
    if (materialFuera) {
      if (!avisoMaterial) ShowMessage(L"Caso no contemplado TVelkaroPrincipalFormulario::AjustaVisibilidadPaneles I");
      avisoMaterial = true;
    } else if (!panel->Materiales.Contiene(material)) {
      altura = 0;
    } else if (familiaFuera) {
      if (!avisoFamilia) ShowMessage(L"Caso no contemplado TVelkaroPrincipalFormulario::AjustaVisibilidadPaneles II");
      avisoFamilia = true;
    } else if (panel->TiposElemento.Contiene(familia)) {
      altura = panel->AlturaNatural;
    }
    panel->SetHeight(altura);
  }
}

void TVelkaroPrincipalFormulario::DaMaterialTipoElementos(TTipoMateriales& material, TTipoElementos& familia) {
  material = static_cast<TTipoMateriales>(ByteDeCampo(MaterialDBLookupComboBox));
  familia = static_cast<TTipoElementos>(ByteDeCampo(FamiliaDBLookupComboBox));
}

void TVelkaroPrincipalFormulario::SetMaterial(int material) {
  material_ = material;
  CargaRejillas();
  PrincipalPageControl->SetActivePageIndex(0);
}

// The item panels: one panel per catalogue item, with the data-aware
// controls of its kind, bound to the item's columns of the element row.

#include <algorithm>

#include "ui/Button.h"
#include "ui/DBComboBox.h"
#include "ui/DBCtrlGrid.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBEdit.h"
#include "ui/DBImage.h"
#include "ui/DBNavigator.h"
#include "ui/Label.h"
#include "ui/PaintBox.h"
#include "ui/ScrollBox.h"
#include "workbench/ColumnasItem.h"
#include "workbench/FotoPaneles.h"
#include "workbench/VelkaroPrincipal.h"

namespace {

constexpr int kMargen = 10;
constexpr int kSeparacion = 20;

// Top just below control, 20 pixels apart.
int Debajo(const TControl* control) { return control->Top() + control->Height() + kSeparacion; }

// Width up to 10 pixels short of the panel's right edge.
int HastaDerecha(const TPanelVelkaro* panel, int left) { return panel->Width() - kMargen - left; }

// Height up to 10 pixels short of the panel's bottom edge.
int HastaAbajo(const TPanelVelkaro* panel, int top) { return panel->Height() - kMargen - top; }

template <typename Control>
Control* Nuevo(TComponent* owner, TPanelVelkaro* panel, int left, int top) {
  auto* control = new Control(owner);
  control->SetParent(panel);
  control->SetLeft(left);
  control->SetTop(top);
  return control;
}

TLabel* Rotulo(TComponent* owner, TPanelVelkaro* panel, const UnicodeString& caption, int left, int top) {
  auto* label = Nuevo<TLabel>(owner, panel, left, top);
  label->SetCaption(caption);
  return label;
}

TButton* Boton(TComponent* owner, TPanelVelkaro* panel, const UnicodeString& caption, const UnicodeString& name,
               int top, const TNotifyEvent& onClick) {
  auto* button = Nuevo<TButton>(owner, panel, 200, top);
  button->SetCaption(caption);
  button->SetName(name);
  button->OnClick = onClick;
  return button;
}

TDBImage* Imagen(TComponent* owner, TPanelVelkaro* panel) {
  auto* image = Nuevo<TDBImage>(owner, panel, kMargen, kMargen);
  image->SetBounds(kMargen, kMargen, 150, 150);
  image->SetStretch(true);
  image->SetProportional(true);
  return image;
}

// Caption number index, or "" when there are fewer captions.
UnicodeString Rotulo(const TStringList& captions, int index) {
  return index < captions.Count() ? captions[index] : UnicodeString();
}

TFieldType TipoDeRegla(TReglaCampo regla) {
  switch (regla) {
    case TReglaCampo::Real: return ftFloat;
    case TReglaCampo::FechaHora: return ftDateTime;
    case TReglaCampo::Texto: return ftString;
    case TReglaCampo::Ninguna: return ftUnknown;
  }
  return ftUnknown;
}

}  // namespace

namespace {

// Binds a data-aware control of a panel to one field.
void Enlaza(TControl* control, TDataSource* source, const UnicodeString& field) {
  if (auto* dato = dynamic_cast<IDataFieldControl*>(control)) {
    dato->SetDataSource(source);
    dato->SetDataField(field);
  }
}

// Binds each data control to its column and ensures the kind's columns and
// field rules; nothing when the kind binds on an empty column text.
template <typename Form>
void Vincula(Form& form, TTiposCampo tipo, const UnicodeString& col,
             std::initializer_list<std::pair<TPapelColumna, TControl*>> controles) {
  for (const TColumnaItem& columna : ColumnasDeTipo(tipo, col)) {
    form.CompruebaExistencia(columna.Nombre, UnicodeString(columna.TipoSQL));
    for (const auto& [papel, control] : controles) {
      if (papel != columna.Papel) continue;
      Enlaza(control, &form.ElementosDataSource, columna.Nombre);
    }
    if (columna.Regla != TReglaCampo::Ninguna)
      form.ConexionDB.DataTypeMap.AddFieldNameRule(columna.Nombre, TipoDeRegla(columna.Regla),
                                                   columna.Regla == TReglaCampo::Texto ? columna.Longitud : 0, false, L"");
  }
}

void Altura(TPanelVelkaro* panel, int altura) {
  panel->AlturaNatural = altura;
  panel->SetHeight(altura);
}

}  // namespace

void ColocaAlFinal(TControl* control, TWinControl* caja) {
  // A fixed large Top would land among the panels once a box's items reach
  // further down than it (the specialist page does).
  int fondo = control->Top();
  for (int i = 0; i < caja->ControlCount(); ++i)
    if (caja->Controls(i) != control)
      fondo = std::max(fondo, caja->Controls(i)->Top() + caja->Controls(i)->Height() + 1);
  control->SetTop(fondo);
}

void TVelkaroPrincipalFormulario::AsignaMedicion(int tab, const UnicodeString& captions, TTiposCampo tipo,
                                                 const UnicodeString& columnas, TConjuntoMateriales materiales,
                                                 TConjuntoElementos familias, int apartado,
                                                 const UnicodeString& opciones) {
  TStringList rotulos;
  for (const UnicodeString& parte : DivideTexto(captions)) rotulos.Add(parte);

  auto* panel = new TPanelVelkaro(this);
  panel->Margins().SetAll(10);
  panel->SetTop(10000);
  panel->SetAlign(alTop);
  panel->Materiales = materiales;
  panel->TiposElemento = familias;
  panel->SetTag(1);

  TScrollBox* destino = nullptr;
  switch (tab) {
    case 1: destino = AnalisisGenericosScrollBox; break;
    case 2: destino = EnsayosGeometricosScrollBox; break;
    case 3: destino = MedicionesTecnicasScrollBox; break;
    case 4: destino = MedicionesTecnicasZonaScrollBox; break;
    case 5: destino = EnsayosOtroTipoScrollBox; break;
    case 6: destino = AspectosObservarDetalleScrollBox; break;
    case 7: case 8: case 9: case 10: destino = AspectosEspecialistaScrollBox; break;
    default: ShowMessage(L"Caso no contemplado AsignaMedicion"); break;
  }
  if (destino) {
    ColocaAlFinal(panel, destino);
    panel->SetParent(destino);
  }
  panel->Columnas = columnas;

  switch (tipo) {
    case TipoNumerico: GeneraTipoNumerico(panel, columnas, rotulos); break;
    case TipoNumericoFechaHora: GeneraTipoNumericoFechaHora(panel, columnas, rotulos); break;
    case TipoMemo: GeneraTipoMemo(panel, columnas, rotulos); break;
    case TipoDesplegable: GeneraTipoDesplegable(panel, columnas, rotulos, opciones); break;
    case TipoDesplegableFoto: GeneraTipoDesplegableFoto(panel, columnas, rotulos, apartado, opciones); break;
    case TipoMemoFoto: GeneraTipoMemoFoto(panel, columnas, rotulos, apartado); break;
    case TipoMemoPDFFoto: GeneraTipoMemoPDFFoto(panel, columnas, rotulos, apartado); break;
    case TipoNumericoMemoFoto: GeneraTipoNumericoMemoFoto(panel, columnas, rotulos, apartado); break;
    default: ShowMessage(L"Caso no contemplado TVelkaroPrincipalFormulario::AsignaMedicion II"); break;
  }
}

void TVelkaroPrincipalFormulario::GeneraTipoNumerico(TPanelVelkaro* panel, const UnicodeString& col,
                                                     const TStringList& captions) {
  Altura(panel, 44);
  TLabel* label = Rotulo(this, panel, Rotulo(captions, 0), 10, 10);
  auto* edit = Nuevo<TDBEdit>(this, panel, 200, label->Top());
  edit->SetWidth(70);
  Vincula(*this, TipoNumerico, col, {{TPapelColumna::Valor, edit}});
}

void TVelkaroPrincipalFormulario::GeneraTipoNumericoFechaHora(TPanelVelkaro* panel, const UnicodeString& col,
                                                              const TStringList& captions) {
  Altura(panel, 88);
  TLabel* primero = Rotulo(this, panel, Rotulo(captions, 0), 10, 10);
  auto* edit = Nuevo<TDBEdit>(this, panel, 200, primero->Top());
  TLabel* segundo = Rotulo(this, panel, Rotulo(captions, 1), 10, Debajo(primero));
  auto* picker = Nuevo<TAdvDBDateTimePicker>(this, panel, 200, segundo->Top());
  Vincula(*this, TipoNumericoFechaHora, col, {{TPapelColumna::Valor, edit}, {TPapelColumna::FechaHora, picker}});
}

void TVelkaroPrincipalFormulario::GeneraTipoMemo(TPanelVelkaro* panel, const UnicodeString& col,
                                                 const TStringList& captions) {
  Altura(panel, 88);
  TLabel* label = Rotulo(this, panel, Rotulo(captions, 0), 10, 10);
  auto* memo = Nuevo<TDBMemo>(this, panel, 200, label->Top());
  memo->SetBounds(200, label->Top(), HastaDerecha(panel, 200), HastaAbajo(panel, label->Top()));
  memo->SetAnchors(AnchorsAll);
  Vincula(*this, TipoMemo, col, {{TPapelColumna::Nota, memo}});
}

void TVelkaroPrincipalFormulario::GeneraTipoDesplegable(TPanelVelkaro* panel, const UnicodeString& col,
                                                        const TStringList& captions, const UnicodeString& opciones) {
  Altura(panel, 44);
  TLabel* label = Rotulo(this, panel, Rotulo(captions, 0), 10, 0);
  label->SetTop((panel->Height() - label->Height()) / 2);
  auto* combo = Nuevo<TDBComboBox>(this, panel, 200, label->Top());
  for (const UnicodeString& opcion : DivideTexto(opciones)) combo->Items().Add(opcion);
  Vincula(*this, TipoDesplegable, col, {{TPapelColumna::Eleccion, combo}});
}

void TVelkaroPrincipalFormulario::GeneraTipoDesplegableFoto(TPanelVelkaro* panel, const UnicodeString& col,
                                                            const TStringList& captions, int apartado,
                                                            const UnicodeString& opciones) {
  Altura(panel, 150);
  const auto botones = BotonesDeTipo(TipoDesplegableFoto, col);
  TLabel* label = Rotulo(this, panel, Rotulo(captions, 0), 200, 10);
  auto* combo = Nuevo<TDBComboBox>(this, panel, 200, Debajo(label));
  for (const UnicodeString& opcion : DivideTexto(opciones)) combo->Items().Add(opcion);
  TButton* foto = Boton(this, panel, L"Foto", botones.at(0).Nombre, Debajo(combo),
                        [this](TObject* sender) { FotoElementoButtonClick(sender); });
  TDBImage* imagen = Imagen(this, panel);
  FotoPaneles->Anade(foto->Name(), imagen, apartado);
  Vincula(*this, TipoDesplegableFoto, col, {{TPapelColumna::Eleccion, combo}, {TPapelColumna::Imagen, imagen}});
}

void TVelkaroPrincipalFormulario::GeneraTipoMemoFoto(TPanelVelkaro* panel, const UnicodeString& col,
                                                     const TStringList& captions, int apartado) {
  Altura(panel, 250);
  const auto botones = BotonesDeTipo(TipoMemoFoto, col);
  TLabel* label = Rotulo(this, panel, Rotulo(captions, 0), 200, 10);
  TButton* foto = Boton(this, panel, L"Foto", botones.at(0).Nombre, Debajo(label),
                        [this](TObject* sender) { FotoElementoButtonClick(sender); });
  const int top = Debajo(foto);
  auto* memo = Nuevo<TDBMemo>(this, panel, 200, top);
  memo->SetBounds(200, top, HastaDerecha(panel, 200), HastaAbajo(panel, top));
  memo->SetAnchors(AnchorsAll);
  TDBImage* imagen = Imagen(this, panel);
  FotoPaneles->Anade(foto->Name(), imagen, apartado);
  Vincula(*this, TipoMemoFoto, col, {{TPapelColumna::Nota, memo}, {TPapelColumna::Imagen, imagen}});
}

void TVelkaroPrincipalFormulario::GeneraTipoMemoPDFFoto(TPanelVelkaro* panel, const UnicodeString& col,
                                                        const TStringList& captions, int apartado) {
  Altura(panel, 264);
  const auto botones = BotonesDeTipo(TipoMemoPDFFoto, col);
  TLabel* label = Rotulo(this, panel, Rotulo(captions, 0), 200, 10);
  TButton* foto = Boton(this, panel, L"Foto", botones.at(0).Nombre, Debajo(label),
                        [this](TObject* sender) { FotoElementoButtonClick(sender); });
  TButton* pdf = Boton(this, panel, L"PDF", botones.at(1).Nombre, Debajo(foto),
                       [this](TObject* sender) { CargarPDFButtonClick(sender); });
  auto* ruta = Nuevo<TDBEdit>(this, panel, 200, Debajo(pdf));
  ruta->SetWidth(HastaDerecha(panel, 200));
  ruta->SetAnchors(akLeft | akTop | akRight);
  ruta->SetReadOnly(true);
  const int top = Debajo(ruta);
  auto* memo = Nuevo<TDBMemo>(this, panel, 200, top);
  memo->SetBounds(200, top, HastaDerecha(panel, 200), HastaAbajo(panel, top));
  memo->SetAnchors(AnchorsAll);
  TDBImage* imagen = Imagen(this, panel);
  FotoPaneles->Anade(foto->Name(), imagen, apartado);
  FotoPaneles->Anade(pdf->Name(), ruta, apartado);
  Vincula(*this, TipoMemoPDFFoto, col,
          {{TPapelColumna::Nota, memo}, {TPapelColumna::Imagen, imagen}, {TPapelColumna::NombrePDF, ruta}});
}

void TVelkaroPrincipalFormulario::GeneraTipoNumericoMemoFoto(TPanelVelkaro* panel, const UnicodeString& col,
                                                             const TStringList& captions, int apartado) {
  Altura(panel, 264);
  const auto botones = BotonesDeTipo(TipoNumericoMemoFoto, col);
  TLabel* label = Rotulo(this, panel, Rotulo(captions, 0), 200, 10);
  TButton* foto = Boton(this, panel, L"Foto", botones.at(0).Nombre, Debajo(label),
                        [this](TObject* sender) { FotoElementoButtonClick(sender); });
  auto* numero = Nuevo<TDBEdit>(this, panel, 200, Debajo(foto));
  numero->SetWidth(HastaDerecha(panel, 200));
  numero->SetAnchors(akLeft | akTop | akRight);
  const int top = Debajo(numero);
  auto* memo = Nuevo<TDBMemo>(this, panel, 200, top);
  memo->SetBounds(200, top, HastaDerecha(panel, 200), HastaAbajo(panel, top));
  memo->SetAnchors(AnchorsAll);
  TDBImage* imagen = Imagen(this, panel);
  FotoPaneles->Anade(foto->Name(), imagen, apartado);
  Vincula(*this, TipoNumericoMemoFoto, col,
          {{TPapelColumna::Valor, numero}, {TPapelColumna::Nota, memo}, {TPapelColumna::Imagen, imagen}});
}

void TVelkaroPrincipalFormulario::LimpiaCampos() {
  const auto destruyeHasta = [this](auto&& debeIr) {
    for (int i = 0; i < ComponentCount();) {
      TComponent* component = Components(i);
      if (debeIr(component)) {
        component->Free();
        i = 0;
      } else {
        ++i;
      }
    }
  };
  destruyeHasta([](TComponent* c) { return dynamic_cast<TPanelVelkaro*>(c) != nullptr; });
  destruyeHasta([](TComponent* c) {
    auto* panel = dynamic_cast<TPanel*>(c);
    return panel && panel->Tag() == 1;
  });
}

void TVelkaroPrincipalFormulario::PonLinea(TPanel* panel) {
  auto* linea = new TShape(this);
  linea->SetParent(panel);
  linea->SetShape(stRectangle);
  linea->SetHeight(1);
  linea->SetAlign(alBottom);
}

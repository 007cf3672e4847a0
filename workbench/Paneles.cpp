// The item panels: one panel per catalogue item, with the data-aware
// controls of its kind, bound to the item's columns of the element row.
// Each kind's panel is a short list of rows (what control, where, how
// wide, which column it shows); one builder makes every kind from its rows.

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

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
#include "workbench/CreaControles.h"
#include "workbench/FotoPaneles.h"
#include "workbench/VelkaroPrincipal.h"

namespace {

constexpr int kMargen = 10;
constexpr int kSeparacion = 20;
constexpr int kColumnaDato = 200;  // left of the data controls

// Top just below control, 20 pixels apart.
int Debajo(const TControl* control) { return control->Top() + control->Height() + kSeparacion; }

// Width up to 10 pixels short of the panel's right edge.
int HastaDerecha(const TPanelVelkaro* panel, int left) { return panel->Width() - kMargen - left; }

// Height up to 10 pixels short of the panel's bottom edge.
int HastaAbajo(const TPanelVelkaro* panel, int top) { return panel->Height() - kMargen - top; }

// Caption number index, or "" when there are fewer captions.
UnicodeString TextoRotulo(const TStringList& captions, int index) {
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
             const std::vector<std::pair<TPapelColumna, TControl*>>& controles) {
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


// What one row of a panel makes.
enum class TPieza {
  Rotulo,       // a caption of the item
  Numero,       // an edit
  Ruta,         // a read-only edit: the PDF report's path
  Fecha,        // a date and time picker
  Memo,         // a note
  Desplegable,  // a drop-down list of the item's options
  Imagen,       // the picture
  BotonFoto,    // "Foto": a camera picture into the picture
  BotonPDF,     // "PDF": a chosen report's path into the path edit
};

// Where a row's control stands vertically.
enum class TArriba {
  Margen,    // at the top margin
  Centrada,  // centred in the panel's height
  AlLado,    // at the top of the row before it, on the same line
  Debajo,    // below the last row that began a line (any but AlLado)
};

// How a row's control is sized.
enum class TTamano {
  Natural,       // as the control makes itself
  Corto,         // 70 pixels wide
  HastaDerecha,  // up to the right margin, following the panel's width
  Rellena,       // up to the right and bottom margins, following both
  Foto,          // 150 by 150
};

struct TFilaPanel {
  TPieza Pieza;
  int Left;
  TArriba Arriba;
  TTamano Tamano = TTamano::Natural;
  std::optional<TPapelColumna> Papel = std::nullopt;  // the column the control shows
  int NumeroRotulo = 0;  // captions: which of the item's captions (0 = the first)
};

struct TDisenoPanel {
  int Altura;
  std::vector<TFilaPanel> Filas;  // in creation order
};

// The rows of each kind's panel, indexed by kind.
const TDisenoPanel& DisenoDe(TTiposCampo tipo) {
  using enum TPieza;
  using enum TArriba;
  using enum TTamano;
  using P = TPapelColumna;
  static const TDisenoPanel disenos[] = {
      // TipoNumerico
      {44, {{Rotulo, kMargen, Margen}, {Numero, kColumnaDato, AlLado, Corto, P::Valor}}},
      // TipoNumericoFechaHora
      {88,
       {{Rotulo, kMargen, Margen},
        {Numero, kColumnaDato, AlLado, Natural, P::Valor},
        {Rotulo, kMargen, TArriba::Debajo, Natural, {}, 1},
        {Fecha, kColumnaDato, AlLado, Natural, P::FechaHora}}},
      // TipoMemo
      {88, {{Rotulo, kMargen, Margen}, {Memo, kColumnaDato, AlLado, Rellena, P::Nota}}},
      // TipoDesplegable
      {44, {{Rotulo, kMargen, Centrada}, {Desplegable, kColumnaDato, AlLado, Natural, P::Eleccion}}},
      // TipoDesplegableFoto
      {150,
       {{Rotulo, kColumnaDato, Margen},
        {Desplegable, kColumnaDato, TArriba::Debajo, Natural, P::Eleccion},
        {BotonFoto, kColumnaDato, TArriba::Debajo},
        {Imagen, kMargen, Margen, Foto, P::Imagen}}},
      // TipoMemoFoto
      {250,
       {{Rotulo, kColumnaDato, Margen},
        {BotonFoto, kColumnaDato, TArriba::Debajo},
        {Memo, kColumnaDato, TArriba::Debajo, Rellena, P::Nota},
        {Imagen, kMargen, Margen, Foto, P::Imagen}}},
      // TipoMemoPDFFoto
      {264,
       {{Rotulo, kColumnaDato, Margen},
        {BotonFoto, kColumnaDato, TArriba::Debajo},
        {BotonPDF, kColumnaDato, TArriba::Debajo},
        {Ruta, kColumnaDato, TArriba::Debajo, TTamano::HastaDerecha, P::NombrePDF},
        {Memo, kColumnaDato, TArriba::Debajo, Rellena, P::Nota},
        {Imagen, kMargen, Margen, Foto, P::Imagen}}},
      // TipoNumericoMemoFoto
      {264,
       {{Rotulo, kColumnaDato, Margen},
        {BotonFoto, kColumnaDato, TArriba::Debajo},
        {Numero, kColumnaDato, TArriba::Debajo, TTamano::HastaDerecha, P::Valor},
        {Memo, kColumnaDato, TArriba::Debajo, Rellena, P::Nota},
        {Imagen, kMargen, Margen, Foto, P::Imagen}}},
  };
  static_assert(std::extent_v<decltype(disenos)> == TipoNumericoMemoFoto + 1);
  return disenos[tipo];
}

bool EsBoton(TPieza pieza) { return pieza == TPieza::BotonFoto || pieza == TPieza::BotonPDF; }

// The column role of the control that receives a button's result.
TPapelColumna DestinoDe(TPieza boton) {
  return boton == TPieza::BotonFoto ? TPapelColumna::Imagen : TPapelColumna::NombrePDF;
}

}  // namespace

TPanelVelkaro::TPanelVelkaro(TComponent* owner) : TPanel(owner) {}

TPanelVelkaro::~TPanelVelkaro() = default;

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
  GeneraPanel(panel, TipoNumerico, col, captions, 0, L"");
}

void TVelkaroPrincipalFormulario::GeneraTipoNumericoFechaHora(TPanelVelkaro* panel, const UnicodeString& col,
                                                              const TStringList& captions) {
  GeneraPanel(panel, TipoNumericoFechaHora, col, captions, 0, L"");
}

void TVelkaroPrincipalFormulario::GeneraTipoMemo(TPanelVelkaro* panel, const UnicodeString& col,
                                                 const TStringList& captions) {
  GeneraPanel(panel, TipoMemo, col, captions, 0, L"");
}

void TVelkaroPrincipalFormulario::GeneraTipoDesplegable(TPanelVelkaro* panel, const UnicodeString& col,
                                                        const TStringList& captions, const UnicodeString& opciones) {
  GeneraPanel(panel, TipoDesplegable, col, captions, 0, opciones);
}

void TVelkaroPrincipalFormulario::GeneraTipoDesplegableFoto(TPanelVelkaro* panel, const UnicodeString& col,
                                                            const TStringList& captions, int apartado,
                                                            const UnicodeString& opciones) {
  GeneraPanel(panel, TipoDesplegableFoto, col, captions, apartado, opciones);
}

void TVelkaroPrincipalFormulario::GeneraTipoMemoFoto(TPanelVelkaro* panel, const UnicodeString& col,
                                                     const TStringList& captions, int apartado) {
  GeneraPanel(panel, TipoMemoFoto, col, captions, apartado, L"");
}

void TVelkaroPrincipalFormulario::GeneraTipoMemoPDFFoto(TPanelVelkaro* panel, const UnicodeString& col,
                                                        const TStringList& captions, int apartado) {
  GeneraPanel(panel, TipoMemoPDFFoto, col, captions, apartado, L"");
}

void TVelkaroPrincipalFormulario::GeneraTipoNumericoMemoFoto(TPanelVelkaro* panel, const UnicodeString& col,
                                                             const TStringList& captions, int apartado) {
  GeneraPanel(panel, TipoNumericoMemoFoto, col, captions, apartado, L"");
}

void TVelkaroPrincipalFormulario::GeneraPanel(TPanelVelkaro* panel, TTiposCampo tipo, const UnicodeString& col,
                                              const TStringList& captions, int apartado,
                                              const UnicodeString& opciones) {
  const TDisenoPanel& diseno = DisenoDe(tipo);
  Altura(panel, diseno.Altura);
  const bool conBotones = std::any_of(diseno.Filas.begin(), diseno.Filas.end(),
                                      [](const TFilaPanel& fila) { return EsBoton(fila.Pieza); });
  // The kind names its buttons in creation order.
  const std::vector<TBotonItem> botones = conBotones ? BotonesDeTipo(tipo, col) : std::vector<TBotonItem>{};
  size_t siguienteBoton = 0;

  // The control of a row, with what its piece needs besides its place.
  const auto creaPieza = [&](const TFilaPanel& fila, int top) -> TControl* {
    switch (fila.Pieza) {
      case TPieza::Rotulo:
        return Rotulo(this, panel, L"", TextoRotulo(captions, fila.NumeroRotulo), fila.Left, top);
      case TPieza::Numero:
        return Crea<TDBEdit>(this, panel);
      case TPieza::Ruta: {
        auto* ruta = Crea<TDBEdit>(this, panel);
        ruta->SetReadOnly(true);
        return ruta;
      }
      case TPieza::Fecha:
        return Crea<TAdvDBDateTimePicker>(this, panel);
      case TPieza::Memo:
        return Crea<TDBMemo>(this, panel);
      case TPieza::Desplegable: {
        auto* combo = Crea<TDBComboBox>(this, panel);
        for (const UnicodeString& opcion : DivideTexto(opciones)) combo->Items().Add(opcion);
        return combo;
      }
      case TPieza::Imagen: {
        auto* imagen = Crea<TDBImage>(this, panel);
        imagen->SetStretch(true);
        imagen->SetProportional(true);
        return imagen;
      }
      case TPieza::BotonFoto:
        return Boton(this, panel, botones.at(siguienteBoton++).Nombre, L"Foto",
                     [this](TObject* sender) { FotoElementoButtonClick(sender); });
      case TPieza::BotonPDF:
        return Boton(this, panel, botones.at(siguienteBoton++).Nombre, L"PDF",
                     [this](TObject* sender) { CargarPDFButtonClick(sender); });
    }
    throw std::logic_error("panel row of no known piece");
  };

  std::vector<std::pair<TPapelColumna, TControl*>> datos;        // the controls that show a column
  std::vector<std::pair<TButton*, TPapelColumna>> pulsadores;   // each button, the role it fills
  TControl* anterior = nullptr;  // the row before
  TControl* linea = nullptr;     // the last row that began a line
  for (const TFilaPanel& fila : diseno.Filas) {
    int top = 0;  // centred rows are placed once their height is known
    switch (fila.Arriba) {
      case TArriba::Margen: top = kMargen; break;
      case TArriba::Centrada: break;
      case TArriba::AlLado: top = anterior->Top(); break;
      case TArriba::Debajo: top = Debajo(linea); break;
    }
    TControl* control = creaPieza(fila, top);
    if (fila.Pieza != TPieza::Rotulo) {
      control->SetLeft(fila.Left);
      control->SetTop(top);
    }
    if (fila.Arriba == TArriba::Centrada) control->SetTop((panel->Height() - control->Height()) / 2);

    switch (fila.Tamano) {
      case TTamano::Natural: break;
      case TTamano::Corto: control->SetWidth(70); break;
      case TTamano::HastaDerecha:
        control->SetWidth(HastaDerecha(panel, fila.Left));
        control->SetAnchors(akLeft | akTop | akRight);
        break;
      case TTamano::Rellena:
        control->SetBounds(fila.Left, top, HastaDerecha(panel, fila.Left), HastaAbajo(panel, top));
        control->SetAnchors(AnchorsAll);
        break;
      case TTamano::Foto: control->SetBounds(fila.Left, top, 150, 150); break;
    }

    if (fila.Papel) datos.emplace_back(*fila.Papel, control);
    if (EsBoton(fila.Pieza)) pulsadores.emplace_back(static_cast<TButton*>(control), DestinoDe(fila.Pieza));
    anterior = control;
    if (fila.Arriba != TArriba::AlLado) linea = control;
  }

  // Each button is registered with the control that receives its result.
  for (const auto& [boton, destino] : pulsadores)
    for (const auto& [papel, control] : datos)
      if (papel == destino) FotoPaneles->Anade(boton->Name(), control, apartado);
  Vincula(*this, tipo, col, datos);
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

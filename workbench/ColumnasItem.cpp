/*
 * Turns an inspection item's kind and column argument into the columns it owns in the table
 * Elemento and the buttons its panel carries. ColumnasDeTipo and BotonesDeTipo both split the
 * argument through PartesColumnas, which raises std::invalid_argument before anything is built
 * when the kind lacks a part it needs. Photo columns take their names from a base name with
 * "Imagen", "ImagenNombre", "PDFNombre" or "Memo" appended, and each button is keyed by the name
 * of the column it fills, so a button's name matches a column of the same item.
 */
#include "workbench/ColumnasItem.h"

#include <stdexcept>
#include <string>

namespace {

constexpr std::wstring_view Real = L"REAL";
constexpr std::wstring_view Texto = L"TEXT";
constexpr std::wstring_view Blob = L"BLOB";

// Field lengths of the string rules.
constexpr int LargoEleccion = 50;
constexpr int LargoNota = 200;
constexpr int LargoRuta = 255;

// The parts of a column argument, checked against what the kind needs.
std::vector<UnicodeString> PartesColumnas(TTiposCampo tipo, std::wstring_view columnas) {
  std::vector<UnicodeString> partes = DivideTexto(columnas);
  const bool dosPartes = tipo == TipoNumericoFechaHora || tipo == TipoDesplegableFoto;
  // Kinds 1 and 4 need two parts and kind 5 needs at least one; an empty argument splits into no
  // parts, so kind 5 with "" raises here.
  if ((dosPartes && partes.size() < 2) || (tipo == TipoMemoFoto && partes.empty()))
    throw std::invalid_argument("inspection item of kind " + std::to_string(tipo) +
                                " lacks a column part in \"" + UnicodeToUtf8(columnas) + "\"");
  return partes;
}

TColumnaItem Columna(UnicodeString nombre, std::wstring_view tipoSQL, TPapelColumna papel,
                     TReglaCampo regla = TReglaCampo::Ninguna, int longitud = 0) {
  return {std::move(nombre), tipoSQL, papel, regla, longitud};
}

}  // namespace

std::vector<UnicodeString> DivideTexto(std::wstring_view texto) {
  std::vector<UnicodeString> partes;
  // An empty text gives no parts; otherwise each ';' adds one more, so "a;" gives "a" and an empty
  // second part.
  if (texto.empty()) return partes;
  for (;;) {
    const std::size_t corte = texto.find(L';');
    partes.emplace_back(texto.substr(0, corte));
    if (corte == std::wstring_view::npos) break;
    texto.remove_prefix(corte + 1);
  }
  return partes;
}

UnicodeString ColumnaNombreImagen(std::wstring_view columnaImagen) {
  return UnicodeString(columnaImagen) + L"Nombre";
}

std::vector<TColumnaItem> ColumnasDeTipo(TTiposCampo tipo, std::wstring_view columnas) {
  using P = TPapelColumna;
  using R = TReglaCampo;
  const std::vector<UnicodeString> cols = PartesColumnas(tipo, columnas);
  const UnicodeString col(columnas);
  // Kind 5 tests only its first part, because a second part may follow it; the other kinds test
  // the whole argument. Either way an empty name means the item owns no columns.
  const bool sinColumna = tipo == TipoMemoFoto ? cols[0].empty() : col.empty();
  if (sinColumna) return {};

  switch (tipo) {
    case TipoNumerico:
      return {Columna(col, Real, P::Valor, R::Real)};
    case TipoNumericoFechaHora:
      return {Columna(cols[0], Real, P::Valor, R::Real),
              Columna(cols[1], Texto, P::FechaHora, R::FechaHora)};
    case TipoMemo:
      return {Columna(col, Texto, P::Nota, R::Texto, LargoNota)};
    case TipoDesplegable:
      return {Columna(col, Texto, P::Eleccion, R::Texto, LargoEleccion)};
    // For example "Estado;FotoEstado" gives Estado, FotoEstado and FotoEstadoNombre, the last
    // built from the picture column.
    case TipoDesplegableFoto:
      return {Columna(cols[0], Texto, P::Eleccion, R::Texto, LargoEleccion),
              Columna(cols[1], Blob, P::Imagen),
              Columna(ColumnaNombreImagen(cols[1]), Texto, P::NombreImagen)};
    case TipoMemoFoto:
      // A second part, where one stands, repeats the picture column's name.
      return {Columna(cols[0], Texto, P::Nota, R::Texto, LargoNota),
              Columna(cols[0] + L"Imagen", Blob, P::Imagen),
              Columna(cols[0] + L"ImagenNombre", Texto, P::NombreImagen, R::Texto, LargoRuta)};
    // For example "Grieta" gives Grieta, GrietaImagen, GrietaPDFNombre and GrietaImagenNombre.
    case TipoMemoPDFFoto:
      return {Columna(col, Texto, P::Nota, R::Texto, LargoNota),
              Columna(col + L"Imagen", Blob, P::Imagen),
              Columna(col + L"PDFNombre", Texto, P::NombrePDF, R::Texto, LargoRuta),
              Columna(col + L"ImagenNombre", Texto, P::NombreImagen, R::Texto, LargoRuta)};
    case TipoNumericoMemoFoto:
      return {Columna(col, Real, P::Valor),
              Columna(col + L"Imagen", Blob, P::Imagen),
              Columna(col + L"Memo", Texto, P::Nota, R::Texto, LargoNota),
              Columna(col + L"ImagenNombre", Texto, P::NombreImagen)};
  }
  // Reached only for a value outside the enum's eight kinds.
  return {};
}

std::vector<TColumnaItem> ColumnasDeItem(const TItemInspeccion& item) {
  return ColumnasDeTipo(item.Tipo, item.Columnas);
}

// Kinds 0 to 3 have no buttons; the others get one photo button, and kind 6 a PDF button as well.
std::vector<TBotonItem> BotonesDeTipo(TTiposCampo tipo, std::wstring_view columnas) {
  const std::vector<UnicodeString> cols = PartesColumnas(tipo, columnas);
  const UnicodeString col(columnas);
  switch (tipo) {
    case TipoNumerico:
    case TipoNumericoFechaHora:
    case TipoMemo:
    case TipoDesplegable:
      return {};
    case TipoDesplegableFoto:
      return {{cols[1], TClaseBoton::Foto}};
    case TipoMemoFoto:
      return {{cols[0] + L"Imagen", TClaseBoton::Foto}};
    case TipoMemoPDFFoto:
      return {{col + L"Imagen", TClaseBoton::Foto}, {col + L"PDFNombre", TClaseBoton::PDF}};
    case TipoNumericoMemoFoto:
      return {{col + L"Imagen", TClaseBoton::Foto}};
  }
  return {};
}

std::vector<TBotonItem> BotonesDeItem(const TItemInspeccion& item) {
  return BotonesDeTipo(item.Tipo, item.Columnas);
}

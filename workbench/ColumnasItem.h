#pragma once
// What each kind of inspection item makes of its column argument: the
// columns of Elemento it ensures (name, SQL type, field rule, in the order the
// kind ensures them) and the buttons of its panel. Pure functions, no UI: the
// panel generators and the template database are both built on them, so the
// two can never disagree.

#include <string_view>
#include <vector>

#include "rtl/UnicodeString.h"
#include "workbench/CatalogoItems.h"

// What a column holds in its item's panel.
enum class TPapelColumna {
  Valor,         // the number of kinds 0, 1 and 7
  FechaHora,     // the date and time of kind 1
  Nota,          // the memo of kinds 2, 5, 6 and 7
  Eleccion,      // the drop-down choice of kinds 3 and 4
  Imagen,        // the picture
  NombreImagen,  // path of the exported picture, written by the photograph button
  NombrePDF,     // path of the PDF report, written by the PDF button
};

// Field-name type rule a kind adds to the connection for a column.
enum class TReglaCampo {
  Ninguna,    // no rule
  Real,       // floating point field
  FechaHora,  // date-and-time field
  Texto,      // string field of the given length
};

struct TColumnaItem {
  UnicodeString Nombre;
  std::wstring_view TipoSQL;  // "REAL", "TEXT" or "BLOB"
  TPapelColumna Papel;
  TReglaCampo Regla;
  int Longitud;  // length of a Texto rule, 0 otherwise
};

enum class TClaseBoton {
  Foto,  // fills the item's picture and its picture-name column
  PDF,   // fills the item's PDF path column
};

// A generated button. Its name is also the name of the column whose control
// receives its result (the picture column, or the PDF path column).
struct TBotonItem {
  UnicodeString Nombre;
  TClaseBoton Clase;
};

// Splits at every ";" and nowhere else: blanks stay part of the parts,
// an empty text gives no part, "a;" gives "a" and "".
std::vector<UnicodeString> DivideTexto(std::wstring_view texto);

// The picture-name column that goes with a picture column.
UnicodeString ColumnaNombreImagen(std::wstring_view columnaImagen);

// Columns that a kind ensures for a column argument, in order. None when the
// text the kind binds on is empty (the first part for kind 5, the whole
// argument for the others) and none for a value outside the eight kinds.
// std::invalid_argument when kind 1 or 4 gets fewer than two parts, or
// kind 5 none at all.
std::vector<TColumnaItem> ColumnasDeTipo(TTiposCampo tipo, std::wstring_view columnas);
std::vector<TColumnaItem> ColumnasDeItem(const TItemInspeccion& item);

// Buttons that a kind's panel gets, in creation order: a "Foto" button for
// kinds 4 to 7, then a "PDF" button for kind 6. They exist also when the
// column argument is empty (named "Imagen" and "PDFNombre" then).
// std::invalid_argument as for ColumnasDeTipo.
std::vector<TBotonItem> BotonesDeTipo(TTiposCampo tipo, std::wstring_view columnas);
std::vector<TBotonItem> BotonesDeItem(const TItemInspeccion& item);

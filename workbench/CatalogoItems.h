#pragma once
// The inspection item catalogue: the fixed, ordered table of the items that
// the main window offers for an element besides its definition. Each item
// becomes one generated panel on its tab and owns one or more columns of the
// table Elemento; an item has no identifier but its position (1 to 125) and
// its column names.

#include <cstdint>
#include <span>
#include <string_view>

#include "workbench/TiposMaterial.h"

// The editor kind of an item (32 bits wide, values 0 to 7).
enum TTiposCampo : std::int32_t {
  TipoNumerico = 0,           // one number
  TipoNumericoFechaHora = 1,  // a number and the date and time of the measurement
  TipoMemo = 2,               // a note
  TipoDesplegable = 3,        // a choice from a fixed list
  TipoDesplegableFoto = 4,    // a choice from a fixed list and a photograph
  TipoMemoFoto = 5,           // a note and a photograph
  TipoMemoPDFFoto = 6,        // a note, a photograph and the path of a PDF report
  TipoNumericoMemoFoto = 7,   // a number, a note and a photograph
};

struct TItemInspeccion {
  int Pestana;                        // tab 1 to 10
  TTiposCampo Tipo;
  TConjuntoMateriales Materiales;     // materials the item applies to
  TConjuntoElementos TiposElemento;   // element families it applies to
  int Apartado;                       // photograph section of its buttons (kinds 4 to 7)
  std::wstring_view Rotulos;          // caption, or captions separated by ";"
  std::wstring_view Columnas;         // column argument, one name or two separated by ";"
  std::wstring_view Opciones;         // drop-down entries separated by ";" (kinds 3 and 4)
};

inline constexpr int NumeroItemsCatalogo = 125;

// The whole catalogue in its order (element i is item i + 1).
std::span<const TItemInspeccion> CatalogoInspeccion();

// Item by its number, 1 to NumeroItemsCatalogo; std::out_of_range otherwise.
const TItemInspeccion& ItemCatalogo(int numero);

/*
 * Checks how catalogue items and field kinds turn into database columns and into photo and PDF
 * buttons. ColumnasDeItem takes an ItemCatalogo entry and returns TColumnaItem records, which are
 * checked field by field. BotonesDeTipo and ColumnasDeTipo take a kind and a column text split at
 * semicolons by DivideTexto. The cases also cover empty texts, unknown kinds, and texts that lack
 * a part their kind requires; the last must throw std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "workbench/ColumnasItem.h"

namespace {

using P = TPapelColumna;
using R = TReglaCampo;

// One expected column. The views point at wide literals in the case tables, so they outlive every
// comparison.
struct Esperada {
  std::wstring_view nombre, tipo;
  P papel;
  R regla;
  int longitud;
};

// The size check is an ASSERT so that a short result stops the test before the loop indexes past
// its end. The trace names the column that differs.
void Compara(const std::vector<TColumnaItem>& obtenidas, const std::vector<Esperada>& esperadas) {
  ASSERT_EQ(obtenidas.size(), esperadas.size());
  for (std::size_t i = 0; i < esperadas.size(); ++i) {
    SCOPED_TRACE(UnicodeToUtf8(esperadas[i].nombre));
    EXPECT_EQ(obtenidas[i].Nombre, esperadas[i].nombre);
    EXPECT_EQ(obtenidas[i].TipoSQL, esperadas[i].tipo);
    EXPECT_EQ(obtenidas[i].Papel, esperadas[i].papel);
    EXPECT_EQ(obtenidas[i].Regla, esperadas[i].regla);
    EXPECT_EQ(obtenidas[i].Longitud, esperadas[i].longitud);
  }
}

// One item of each kind, with its columns in the order the kind ensures them.
TEST(ColumnasItem, EachKindEnsuresItsColumnsInOrder) {
  struct Caso {
    int item;
    TTiposCampo tipo;
    std::vector<Esperada> columnas;
  };
  // The same role can carry different rules by kind. Valor is R::Real for item 5 but R::Ninguna
  // for item 7, and NombreImagen is Ninguna for item 23 but Texto with length 255 for item 24.
  // Each case pins its exact combination.
  const Caso casos[] = {
      {5, TipoNumerico, {{L"EG_Flecha", L"REAL", P::Valor, R::Real, 0}}},
      {17,
       TipoNumericoFechaHora,
       {{L"Mte_Temp_Valor", L"REAL", P::Valor, R::Real, 0},
        {L"Mte_Temp_FechaHora", L"TEXT", P::FechaHora, R::FechaHora, 0}}},
      {1, TipoMemo, {{L"AG_Anotaciones_Complementarias", L"TEXT", P::Nota, R::Texto, 200}}},
      {19, TipoDesplegable, {{L"Mte_Impacto", L"TEXT", P::Eleccion, R::Texto, 50}}},
      {23,
       TipoDesplegableFoto,
       {{L"Eot_Consistencia", L"TEXT", P::Eleccion, R::Texto, 50},
        {L"Eot_ConsistenciaImagen", L"BLOB", P::Imagen, R::Ninguna, 0},
        {L"Eot_ConsistenciaImagenNombre", L"TEXT", P::NombreImagen, R::Ninguna, 0}}},
      {24,
       TipoMemoFoto,
       {{L"Eot_Catas", L"TEXT", P::Nota, R::Texto, 200},
        {L"Eot_CatasImagen", L"BLOB", P::Imagen, R::Ninguna, 0},
        {L"Eot_CatasImagenNombre", L"TEXT", P::NombreImagen, R::Texto, 255}}},
      {25,
       TipoMemoFoto,
       {{L"Eot_Lesiones", L"TEXT", P::Nota, R::Texto, 200},
        {L"Eot_LesionesImagen", L"BLOB", P::Imagen, R::Ninguna, 0},
        {L"Eot_LesionesImagenNombre", L"TEXT", P::NombreImagen, R::Texto, 255}}},
      {72,
       TipoMemoPDFFoto,
       {{L"edc_Espesor", L"TEXT", P::Nota, R::Texto, 200},
        {L"edc_EspesorImagen", L"BLOB", P::Imagen, R::Ninguna, 0},
        {L"edc_EspesorPDFNombre", L"TEXT", P::NombrePDF, R::Texto, 255},
        {L"edc_EspesorImagenNombre", L"TEXT", P::NombreImagen, R::Texto, 255}}},
      {7,
       TipoNumericoMemoFoto,
       {{L"EG_Abombamiento", L"REAL", P::Valor, R::Ninguna, 0},
        {L"EG_AbombamientoImagen", L"BLOB", P::Imagen, R::Ninguna, 0},
        {L"EG_AbombamientoMemo", L"TEXT", P::Nota, R::Texto, 200},
        {L"EG_AbombamientoImagenNombre", L"TEXT", P::NombreImagen, R::Ninguna, 0}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE("item " + std::to_string(c.item));
    // Checking the kind first keeps a wrong catalogue kind from being reported as a list of column
    // mismatches.
    ASSERT_EQ(ItemCatalogo(c.item).Tipo, c.tipo);
    Compara(ColumnasDeItem(ItemCatalogo(c.item)), c.columnas);
  }
}

TEST(ColumnasItem, ButtonsOfEachKind) {
  struct Caso {
    TTiposCampo tipo;
    std::wstring_view columnas;
    // Expected buttons in order, as name and class. Names come from the first column part: "A"
    // with kind TipoMemoFoto gives "AImagen", and "" gives "Imagen". TipoDesplegableFoto instead
    // names its button after the second part, so "A;AFoto" gives "AFoto".
    std::vector<std::pair<std::wstring_view, TClaseBoton>> botones;
  };
  const Caso casos[] = {
      {TipoNumerico, L"A", {}},
      {TipoNumericoFechaHora, L"A;B", {}},
      {TipoMemo, L"A", {}},
      {TipoDesplegable, L"A", {}},
      {TipoDesplegableFoto, L"A;AFoto", {{L"AFoto", TClaseBoton::Foto}}},
      {TipoMemoFoto, L"A", {{L"AImagen", TClaseBoton::Foto}}},
      {TipoMemoFoto, L"A;AImagen", {{L"AImagen", TClaseBoton::Foto}}},
      {TipoMemoPDFFoto, L"A", {{L"AImagen", TClaseBoton::Foto}, {L"APDFNombre", TClaseBoton::PDF}}},
      {TipoNumericoMemoFoto, L"A", {{L"AImagen", TClaseBoton::Foto}}},
      // Buttons are made also when there is no column to bind.
      {TipoMemoPDFFoto, L"", {{L"Imagen", TClaseBoton::Foto}, {L"PDFNombre", TClaseBoton::PDF}}},
      {TipoNumericoMemoFoto, L"", {{L"Imagen", TClaseBoton::Foto}}},
      {static_cast<TTiposCampo>(8), L"A", {}},
  };
  for (const Caso& c : casos) {
    // The trace holds the kind number and the column text, because several cases share a kind.
    SCOPED_TRACE("kind " + std::to_string(c.tipo) + " \"" + UnicodeToUtf8(c.columnas) + "\"");
    const auto botones = BotonesDeTipo(c.tipo, c.columnas);
    ASSERT_EQ(botones.size(), c.botones.size());
    for (std::size_t i = 0; i < botones.size(); ++i) {
      EXPECT_EQ(botones[i].Nombre, c.botones[i].first);
      EXPECT_EQ(botones[i].Clase, c.botones[i].second);
    }
  }
}

TEST(ColumnasItem, NothingIsEnsuredWithoutAColumnToBind) {
  struct Caso {
    TTiposCampo tipo;
    std::wstring_view columnas;
  };
  // Empty text on a kind that binds one column yields no columns, yet BotonesDeTipo still yields
  // buttons for such texts. Kinds 8 and -1 are outside the enumeration and also yield nothing.
  const Caso casos[] = {{TipoNumerico, L""},    {TipoMemo, L""},          {TipoDesplegable, L""},
                        {TipoMemoPDFFoto, L""}, {TipoNumericoMemoFoto, L""},
                        // Kind 5 binds on its first part only.
                        {TipoMemoFoto, L";AImagen"},
                        // No such kind: the panel stays empty.
                        {static_cast<TTiposCampo>(8), L"A"}, {static_cast<TTiposCampo>(-1), L"A"}};
  for (const Caso& c : casos)
    EXPECT_TRUE(ColumnasDeTipo(c.tipo, c.columnas).empty()) << "kind " << c.tipo << " \"" << UnicodeToUtf8(c.columnas) << "\"";
}

TEST(ColumnasItem, MissingColumnPartsAreRefused) {
  struct Caso {
    TTiposCampo tipo;
    std::wstring_view columnas;
  };
  // Kinds that need two parts refuse a text with only one. TipoMemoFoto with "" throws here, while
  // ";AImagen", whose first part is empty, gives an empty list instead.
  const Caso casos[] = {{TipoNumericoFechaHora, L"Valor"}, {TipoNumericoFechaHora, L""},
                        {TipoDesplegableFoto, L"Eleccion"}, {TipoDesplegableFoto, L""},
                        {TipoMemoFoto, L""}};
  for (const Caso& c : casos) {
    EXPECT_THROW(ColumnasDeTipo(c.tipo, c.columnas), std::invalid_argument) << "kind " << c.tipo;
    EXPECT_THROW(BotonesDeTipo(c.tipo, c.columnas), std::invalid_argument) << "kind " << c.tipo;
  }
}

// Splitting happens at each semicolon only: spaces and commas stay inside parts. "" gives no
// parts, but ";" gives two empty parts and "a;;b" gives three parts.
TEST(ColumnasItem, TextsSplitAtEverySemicolonOnly) {
  struct Caso {
    std::wstring_view texto;
    std::vector<UnicodeString> partes;
  };
  const Caso casos[] = {
      {L"", {}},
      {L"Uno", {L"Uno"}},
      {L"Uno;Dos", {L"Uno", L"Dos"}},
      {L" Uno ; Dos, tres", {L" Uno ", L" Dos, tres"}},
      {L"Uno;", {L"Uno", L""}},
      {L";", {L"", L""}},
      {L"a;;b", {L"a", L"", L"b"}},
  };
  for (const Caso& c : casos) EXPECT_EQ(DivideTexto(c.texto), c.partes) << UnicodeToUtf8(c.texto);
  // The name column is the image column's name with "Nombre" appended.
  EXPECT_EQ(ColumnaNombreImagen(L"Eot_CatasImagen"), L"Eot_CatasImagenNombre");
}

}  // namespace

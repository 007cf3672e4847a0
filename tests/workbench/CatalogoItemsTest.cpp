/*
 * Checks the inspection item catalogue against fixed counts and exact spellings: its 125 items by
 * kind, tab, material and family, the columns and buttons that ColumnasDeItem and BotonesDeItem
 * derive from an item, and the captions and options that DivideTexto splits. Items are reached by
 * number through ItemCatalogo, from 1 to NumeroItemsCatalogo, or all together through
 * CatalogoInspeccion. The tests only read the catalogue. Many expectations are exact totals, so
 * adding or moving one item changes several tests at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <set>
#include <stdexcept>

#include "workbench/CatalogoItems.h"
#include "workbench/ColumnasItem.h"

namespace {

// Used so that column names differing only in case collide in the set of names already seen.
UnicodeString Minusculas(UnicodeString texto) {
  for (wchar_t& c : texto) c = static_cast<wchar_t>(std::towlower(c));
  return texto;
}

// at(0) throws std::out_of_range when DivideTexto returns no part, instead of reading past the
// end.
UnicodeString PrimerRotulo(int numero) { return DivideTexto(ItemCatalogo(numero).Rotulos).at(0); }

TEST(CatalogoItems, KindsAndTabsStandWhereTheCatalogueSays) {
  ASSERT_EQ(CatalogoInspeccion().size(), 125u);

  std::map<int, int> porTipo;
  for (const TItemInspeccion& item : CatalogoInspeccion()) ++porTipo[item.Tipo];
  // Counts per kind number; they add up to the 125 items: 3 + 4 + 4 + 1 + 3 + 46 + 54 + 10.
  const std::map<int, int> esperado{{0, 3}, {1, 4}, {2, 4}, {3, 1}, {4, 3}, {5, 46}, {6, 54}, {7, 10}};
  EXPECT_EQ(porTipo, esperado);

  struct Pestana {
    int pestana, primero, ultimo;
  };
  // The ten ranges cover items 1 to 125 with no gap or overlap, so each item's tab is checked
  // exactly once.
  const Pestana pestanas[] = {{1, 1, 4},    {2, 5, 16},   {3, 17, 20},  {4, 21, 22},   {5, 23, 27},
                              {6, 28, 71},  {7, 72, 98},  {8, 99, 112}, {9, 113, 121}, {10, 122, 125}};
  for (const Pestana& p : pestanas)
    for (int n = p.primero; n <= p.ultimo; ++n) EXPECT_EQ(ItemCatalogo(n).Pestana, p.pestana) << "item " << n;

  // The specialist groups are told apart by their column prefixes.
  const std::map<int, std::wstring_view> prefijos{{7, L"edc_"}, {8, L"pmg_"}, {9, L"pms_"}, {10, L"oe_"}};
  // Only tabs 7 to 10 have a prefix; starts_with looks at the whole Columnas text, so only its
  // first column name is checked.
  for (const TItemInspeccion& item : CatalogoInspeccion())
    if (item.Pestana >= 7) {
      EXPECT_TRUE(item.Columnas.starts_with(prefijos.at(item.Pestana)));
    }

  // Numbers are 1-based: 0 and 126 lie just outside the catalogue.
  EXPECT_THROW(ItemCatalogo(0), std::out_of_range);
  EXPECT_THROW(ItemCatalogo(126), std::out_of_range);
}

TEST(CatalogoItems, OnlyTheListedSetsAndApartadosAreInUse) {
  std::set<int> materiales, familias, apartados;
  for (const TItemInspeccion& item : CatalogoInspeccion()) {
    // The sets are compared through their Byte() values, so any new combination of materials or
    // families appears here as a value not in the list.
    materiales.insert(item.Materiales.Byte());
    familias.insert(item.TiposElemento.Byte());
    apartados.insert(item.Apartado);
  }
  EXPECT_EQ(materiales, (std::set<int>{2, 4, 6, 8, 12, 16, 24, 30}));
  EXPECT_EQ(familias, (std::set<int>{8, 126}));
  EXPECT_EQ(apartados, (std::set<int>{0, 4, 5}));

  // Photo items exported under a code outside 1 to 5.
  std::vector<int> fotoSinApartado;
  // The >= compares kind numbers, so it takes TipoDesplegableFoto and every kind numbered above
  // it.
  for (int n = 1; n <= NumeroItemsCatalogo; ++n)
    if (ItemCatalogo(n).Tipo >= TipoDesplegableFoto && ItemCatalogo(n).Apartado == 0) fotoSinApartado.push_back(n);
  std::vector<int> esperado{7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 89, 90, 91, 92, 93, 94, 95, 96, 97, 107, 108};
  EXPECT_EQ(fotoSinApartado, esperado);
}

// The number of items that apply to one material and family, as the
// visibility pass shows them: a check of every item's two sets at once.
TEST(CatalogoItems, ItemsApplyingToAMaterialAndFamily) {
  struct Caso {
    int material, familia, items;
  };
  // Counts for materials 1 and 4 depend on the family; materials 2 and 3 give 46 and 35 items for
  // every family 1 to 6, added by the loop as twelve cases.
  std::vector<Caso> casos{{1, 3, 62}, {1, 1, 51}, {1, 6, 51}, {4, 3, 55}, {4, 1, 24}};
  for (int familia = 1; familia <= 6; ++familia) {
    casos.push_back({2, familia, 46});
    casos.push_back({3, familia, 35});
  }
  for (const Caso& c : casos) {
    const auto aplican = std::count_if(CatalogoInspeccion().begin(), CatalogoInspeccion().end(), [&](const auto& item) {
      return item.Materiales.Contiene(c.material) && item.TiposElemento.Contiene(c.familia);
    });
    EXPECT_EQ(aplican, c.items) << "material " << c.material << ", family " << c.familia;
  }
}

TEST(CatalogoItems, ColumnNamesAreUniqueWithoutRegardToCase) {
  // The fixed columns of Elemento that the window binds.
  std::set<UnicodeString> vistos{L"id_elemento",       L"guid",          L"name",
                                 L"tag",               L"material",      L"familia",
                                 L"descripcion",       L"tipo_urgencia", L"fecha_urgencia",
                                 L"coste_subsanacion", L"elemento_estructural_imagen",
                                 L"elemento_estructural_imagennombre"};
  std::size_t total = 0;
  for (int n = 1; n <= NumeroItemsCatalogo; ++n) {
    for (const TColumnaItem& columna : ColumnasDeItem(ItemCatalogo(n))) {
      ++total;
      EXPECT_TRUE(vistos.insert(Minusculas(columna.Nombre)).second)
          << "item " << n << " repeats " << UnicodeToUtf8(columna.Nombre);
      // Names go into SQL text unquoted.
      const bool identificador =
          !columna.Nombre.empty() && !std::iswdigit(columna.Nombre[0]) &&
          std::all_of(columna.Nombre.begin(), columna.Nombre.end(),
                      [](wchar_t c) { return c < 128 && (std::iswalnum(c) || c == L'_'); });
      EXPECT_TRUE(identificador) << UnicodeToUtf8(columna.Nombre);
    }
  }
  // total counts item columns only; the twelve seeded names are not in it.
  EXPECT_EQ(total, 419u) << "12 fixed and 419 item columns make the 431 of a migrated database";
}

TEST(CatalogoItems, ButtonsAreNamedAfterTheirItemsColumns) {
  std::set<UnicodeString> nombres;
  int fotos = 0, pdfs = 0;
  for (int n = 1; n <= NumeroItemsCatalogo; ++n) {
    const TItemInspeccion& item = ItemCatalogo(n);
    const std::vector<TColumnaItem> columnas = ColumnasDeItem(item);
    for (const TBotonItem& boton : BotonesDeItem(item)) {
      EXPECT_TRUE(nombres.insert(boton.Nombre).second) << UnicodeToUtf8(boton.Nombre);
      // A photo button must share its name with an Imagen column of the same item, every other
      // button with a NombrePDF column.
      const TPapelColumna papel = boton.Clase == TClaseBoton::Foto ? TPapelColumna::Imagen : TPapelColumna::NombrePDF;
      EXPECT_TRUE(std::any_of(columnas.begin(), columnas.end(),
                              [&](const TColumnaItem& c) { return c.Nombre == boton.Nombre && c.Papel == papel; }))
          << "item " << n << ": " << UnicodeToUtf8(boton.Nombre);
      (boton.Clase == TClaseBoton::Foto ? fotos : pdfs)++;
    }
  }
  // 167 unique names split into 113 photo and 54 PDF buttons; 113 is also the number of items with
  // picture columns in the next test.
  EXPECT_EQ(nombres.size(), 167u);
  EXPECT_EQ(fotos, 113);
  EXPECT_EQ(pdfs, 54);
  EXPECT_EQ(nombres.count(L"FotoElementoButton"), 0u) << "the window's own photograph button";
}

TEST(CatalogoItems, PictureNameColumnsBelongToThePhotoItems) {
  std::vector<int> conNombreImagen;
  for (int n = 1; n <= NumeroItemsCatalogo; ++n) {
    const auto columnas = ColumnasDeItem(ItemCatalogo(n));
    const auto imagen = std::find_if(columnas.begin(), columnas.end(),
                                     [](const auto& c) { return c.Papel == TPapelColumna::Imagen; });
    const auto nombre = std::find_if(columnas.begin(), columnas.end(),
                                     [](const auto& c) { return c.Papel == TPapelColumna::NombreImagen; });
    // An item has a picture column exactly when it has a picture name column; ASSERT ends the test
    // at the first item that breaks this.
    ASSERT_EQ(imagen == columnas.end(), nombre == columnas.end()) << "item " << n;
    if (imagen == columnas.end()) continue;
    EXPECT_EQ(nombre->Nombre, imagen->Nombre + L"Nombre");
    conNombreImagen.push_back(n);
  }
  ASSERT_EQ(conNombreImagen.size(), 113u);
  // So items 1 to 6 and 17 to 22 have no picture.
  for (int n : conNombreImagen) EXPECT_TRUE((n >= 7 && n <= 16) || n >= 23) << n;

  const std::pair<int, std::wstring_view> ejemplos[] = {{7, L"EG_AbombamientoImagenNombre"},
                                                        {23, L"Eot_ConsistenciaImagenNombre"},
                                                        {24, L"Eot_CatasImagenNombre"},
                                                        {72, L"edc_EspesorImagenNombre"}};
  for (const auto& [n, esperado] : ejemplos) {
    const auto columnas = ColumnasDeItem(ItemCatalogo(n));
    EXPECT_TRUE(std::any_of(columnas.begin(), columnas.end(), [&](const auto& c) { return c.Nombre == esperado; }))
        << "item " << n;
  }
}

TEST(CatalogoItems, ArgumentsHaveThePartsTheirKindNeeds) {
  for (int n = 1; n <= NumeroItemsCatalogo; ++n) {
    const TItemInspeccion& item = ItemCatalogo(n);
    const auto rotulos = DivideTexto(item.Rotulos);
    const auto columnas = DivideTexto(item.Columnas);
    // Item 21's columns "Mtz_Humedad_Ambiental;Mtz_Humedad_Ambiental_FechaHora" split into two
    // parts.
    const bool dosPartes = item.Tipo == TipoNumericoFechaHora || item.Tipo == TipoDesplegableFoto;
    if (dosPartes) {
      EXPECT_EQ(columnas.size(), 2u) << "item " << n;
    } else if (item.Tipo == TipoMemoFoto) {
      EXPECT_TRUE(columnas.size() == 1 || columnas.size() == 2) << "item " << n;
    } else {
      EXPECT_EQ(columnas.size(), 1u) << "item " << n;
    }
    if (item.Tipo == TipoMemoFoto && columnas.size() == 2) {
      EXPECT_EQ(columnas[1], columnas[0] + L"Imagen") << "item " << n;
    }
    if (item.Tipo == TipoNumericoFechaHora) {
      // ASSERT stops the test here, so rotulos[1] is never read from a shorter list.
      ASSERT_EQ(rotulos.size(), 2u) << "item " << n;
      EXPECT_EQ(rotulos[1], L"Fecha y hora");
    }
    // Options are non-empty for the two drop-down kinds and empty for all other kinds.
    EXPECT_EQ(item.Opciones.empty(), item.Tipo != TipoDesplegable && item.Tipo != TipoDesplegableFoto) << "item " << n;
    for (const auto& parte : columnas) EXPECT_FALSE(parte.empty()) << "item " << n;
  }
  EXPECT_EQ(DivideTexto(ItemCatalogo(19).Opciones), (std::vector<UnicodeString>{L"Metálico", L"No metálico"}));
  EXPECT_EQ(DivideTexto(ItemCatalogo(23).Opciones),
            (std::vector<UnicodeString>{L"Alta consistencia", L"Media consistencia", L"Baja consistencia"}));
  EXPECT_EQ(DivideTexto(ItemCatalogo(28).Opciones), (std::vector<UnicodeString>{L"Soldadura", L"Tornillería", L"Roblones"}));
  EXPECT_EQ(DivideTexto(ItemCatalogo(29).Opciones), (std::vector<UnicodeString>{L"Tornillería", L"Roblones"}));
}

TEST(CatalogoItems, CaptionsKeepTheirExactText) {
  // DivideTexto cuts item 86's caption at the semicolon, so its first caption ends before ";
  // resistividad".
  EXPECT_EQ(PrimerRotulo(86), L"Potencial e intensidad de corrosi\u00f3n");
  EXPECT_EQ(ItemCatalogo(86).Rotulos, L"Potencial e intensidad de corrosi\u00f3n; resistividad");
  EXPECT_EQ(PrimerRotulo(17), L"Temperatura \u00baC");
  EXPECT_EQ(PrimerRotulo(22), L"Temperatura ambiental (\u00baC)");
  // The doubled blank here and the doubled word of item 117 are pinned as they stand.
  EXPECT_EQ(PrimerRotulo(81), L"Contenido  cloruros");
  EXPECT_NE(ItemCatalogo(117).Rotulos.find(L"ensayos de de velocidad"), std::wstring_view::npos);
  EXPECT_EQ(ItemCatalogo(1).Rotulos, L"Anotaciones complementarias");
  EXPECT_EQ(ItemCatalogo(125).Rotulos, L"Ensayo espec\u00edfico 03");

  // Shared captions, each with columns of its own.
  for (auto [a, b] : {std::pair{28, 62}, std::pair{77, 122}}) {
    EXPECT_EQ(ItemCatalogo(a).Rotulos, ItemCatalogo(b).Rotulos);
    EXPECT_NE(ItemCatalogo(a).Columnas, ItemCatalogo(b).Columnas);
  }
  EXPECT_EQ(ItemCatalogo(62).Rotulos, L"Medios de uni\u00f3n entre elementos estructurales");
  EXPECT_EQ(ItemCatalogo(122).Rotulos, L"Detector de armaduras (magn\u00e9tico o radar)");

  // No degree sign, no stray blanks at the ends of a caption.
  for (int n = 1; n <= NumeroItemsCatalogo; ++n) {
    const std::wstring_view rotulo = ItemCatalogo(n).Rotulos;
    EXPECT_EQ(rotulo.find(L'\u00b0'), std::wstring_view::npos) << "item " << n;
    // A caption must not be empty and must begin and end with a non-blank character.
    EXPECT_FALSE(rotulo.empty() || rotulo.front() == L' ' || rotulo.back() == L' ') << "item " << n;
  }
}

TEST(CatalogoItems, OddlySpelledColumnsStandAsInExistingDatabases) {
  const std::pair<int, std::wstring_view> columnas[] = {
      {115, L"pms_AanalisisMicroscopico"}, {88, L"edc_EnsayosResistrograficos"}, {82, L"edc_Petrografica"},
      {123, L"oe_EnsayoEpecifico1"},       {124, L"oe_EnsayoEpecifico2"},        {125, L"oe_EnsayoEpecifico3"},
      {28, L"Aod_MedioUnion;Aod_MedioUnionImagen"},                              {62, L"Aod_MediosUnion"},
      {21, L"Mtz_Humedad_Ambiental;Mtz_Humedad_Ambiental_FechaHora"},            {1, L"AG_Anotaciones_Complementarias"}};
  // Whole Columnas texts are compared, separator included, because these names must match the
  // columns of existing databases.
  for (const auto& [n, esperado] : columnas) EXPECT_EQ(ItemCatalogo(n).Columnas, esperado) << "item " << n;
}

}  // namespace

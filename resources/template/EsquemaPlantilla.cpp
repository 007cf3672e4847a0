#include "resources/template/PlantillaBaseDatos.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "workbench/CatalogoItems.h"
#include "workbench/ColumnasItem.h"

namespace {

// Item columns that earlier templates lacked: every opening adds them.
constexpr std::array<std::wstring_view, 2> AnadidasAlAbrir{L"AG_Anotaciones_Principales",
                                                           L"AG_Tipo_Incidencia"};
// Item columns declared without a default clause.
constexpr std::array<std::wstring_view, 2> SinDefecto{L"AG_Anotaciones_Complementarias",
                                                      L"AG_Humedades"};

bool Esta(const auto& lista, std::wstring_view nombre) {
  return std::find(lista.begin(), lista.end(), nombre) != lista.end();
}

// Names and declarations are copied unquoted; for example ("T", {{a, INTEGER}, {b, TEXT}}) gives
// "CREATE TABLE T (a INTEGER, b TEXT);\n".
std::string Tabla(std::string_view nombre, const std::vector<TColumnaPlantilla>& columnas) {
  std::string sql = "CREATE TABLE " + std::string(nombre) + " (";
  for (std::size_t i = 0; i < columnas.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += UnicodeToUtf8(columnas[i].Nombre) + " " + UnicodeToUtf8(columnas[i].Declaracion);
  }
  return sql + ");\n";
}

constexpr wchar_t ClavePrimaria[] = L"INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL";

}  // namespace

std::vector<TColumnaPlantilla> ColumnasElementoPlantilla() {
  std::vector<TColumnaPlantilla> columnas{
      {L"ID_Elemento", ClavePrimaria},
      {L"Guid", L"TEXT NOT NULL"},
      {L"Name", L"TEXT"},
      {L"Tag", L"TEXT"},
      {L"Material", L"INTEGER"},
      {L"Familia", L"INTEGER"},
      {L"Descripcion", L"TEXT"},
      {L"Tipo_Urgencia", L"INTEGER"},
      {L"Fecha_Urgencia", L"TEXT"},
      {L"Coste_Subsanacion", L"INTEGER"},
      {L"Elemento_Estructural_Imagen", L"BLOB"},
      {L"Elemento_Estructural_ImagenNombre", L"TEXT"},
  };
  for (const TItemInspeccion& item : CatalogoInspeccion()) {
    for (const TColumnaItem& columna : ColumnasDeItem(item)) {
      if (columna.Papel == TPapelColumna::NombreImagen || Esta(AnadidasAlAbrir, columna.Nombre))
        continue;
      UnicodeString declaracion(columna.TipoSQL);
      // A column whose TipoSQL is "TEXT" and that is not listed in SinDefecto is declared "TEXT
      // DEFAULT null"; one that is listed keeps its bare type.
      if (!Esta(SinDefecto, columna.Nombre)) declaracion += L" DEFAULT null";
      columnas.push_back({columna.Nombre, declaracion});
    }
  }
  return columnas;
}

std::string GuionPlantilla() {
  // page_size and encoding only take effect before the database holds any content, so they come
  // ahead of BEGIN and the first CREATE TABLE.
  std::string sql =
      "PRAGMA page_size = 1024;\n"
      "PRAGMA encoding = 'UTF-8';\n"
      "BEGIN;\n";
  // All three tables have AUTOINCREMENT keys, which is what makes SQLite create sqlite_sequence;
  // the seeding INSERT below depends on that and must stay after them.
  sql += Tabla("Elemento", ColumnasElementoPlantilla());
  sql += Tabla("Imagen", {{L"ID_Imagen", ClavePrimaria},
                          {L"Guid", L"TEXT(20) NOT NULL"},
                          {L"Imagen", L"BLOB"},
                          {L"Nombre_Fichero", L"TEXT"},
                          {L"Apartado", L"INTEGER"}});
  sql += Tabla("Fisuracion", {{L"ID_Testigo_Fisuracion", ClavePrimaria},
                              {L"Guid", L"TEXT NOT NULL"},
                              {L"Fecha_Fisuracion", L"TEXT"},
                              {L"Longitud_Fisuracion", L"REAL"},
                              {L"Espesor_Fisuracion", L"REAL"},
                              {L"Texto_Fisuracion", L"TEXT"},
                              {L"Foto_Fisuracion", L"BLOB"},
                              {L"Nombre_Fichero", L"TEXT"},
                              {L"Apartado", L"INTEGER"}});
  // The id counters of a new database: its first rows get the ids 2, 4 and 4.
  sql +=
      "INSERT INTO sqlite_sequence (name, seq) VALUES ('Fisuracion', 3), ('Imagen', 3), "
      "('Elemento', 1);\n"
      "COMMIT;\n";
  return sql;
}

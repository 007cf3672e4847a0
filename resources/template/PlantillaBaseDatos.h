#pragma once
// The template inspection database that velkaro.dll carries as the resource
// BASE_DATOS and copies next to a model that has no database yet: an empty
// SQLite file (pages of 1024 bytes, UTF-8) with the tables Elemento, Imagen
// and Fisuracion. Elemento holds the fixed columns of an element, then the
// item columns of the catalogue in catalogue order, except those that the
// first opening of a database adds (see ColumnasElementoPlantilla).

#include <string>
#include <vector>

#include "rtl/UnicodeString.h"

struct TColumnaPlantilla {
  UnicodeString Nombre;
  UnicodeString Declaracion;  // declared type and constraints, as written in CREATE TABLE
};

// Columns of Elemento in the template, in order: the twelve fixed columns,
// then every item column with "DEFAULT null" (but for the first two items'
// notes), leaving out the notes of items 3 and 4 and every picture-name column.
std::vector<TColumnaPlantilla> ColumnasElementoPlantilla();

// The SQL script (UTF-8) that turns an empty database into the template.
// It sets the page size and encoding, so it must run before anything else.
std::string GuionPlantilla();

// Writes the template database at ruta: built under a temporary name in the
// same folder, then moved over ruta, so ruta is never left half-written.
// The same bytes come out every time. Raises Exception on failure.
void EscribePlantilla(const UnicodeString& ruta);

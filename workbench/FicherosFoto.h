#pragma once
// Where photographs go: the scratch picture the camera writes, the data
// folder of each element and the names of the exported pictures.

#include <cstdint>

#include "rtl/UnicodeString.h"

// The word of a photograph section in exported file names: 1 "GENERICO",
// 2 "PATOLOGIA", 3 "FISURA", 4 "ENSAYOSOTROTIPO", 5 "OBSERVARDETALLE",
// any other value "OTROS".
UnicodeString PalabraApartado(std::int32_t apartado);

// Why sub cannot name one folder or file of its own inside the data folder
// (empty, "." or "..", a path separator, ":", a wildcard or another
// character Windows refuses in names, a control character, a trailing dot
// or blank, a device name such as CON or COM1, so long that an exported
// picture's path would pass MAX_PATH); empty when it can. IFC GUIDs
// ([0-9A-Za-z_$], 22 long) always can.
UnicodeString MotivoNombreNoValido(const UnicodeString& sub);

// True when sub can name an element's photo folder; otherwise shows a
// message saying so and answers false (nothing is to be exported then).
bool CompruebaNombreCarpeta(const UnicodeString& sub);

// "c:\Velkaro\" + sub, creating that folder and its parents (the outcome is
// not checked: a folder that cannot be made shows up as an error of the
// later copy). Raises, creating nothing, when sub is no valid name
// (MotivoNombreNoValido).
UnicodeString DaBase(const UnicodeString& sub);

// The exported picture of one photograph: DaBase(sub) \ sub-WORD-number.bmp.
UnicodeString DaNombreImagen(const UnicodeString& sub, std::int32_t apartado, std::int32_t numero);

// Whether path, made full and normalised, names something inside the data
// folder "c:\Velkaro\" (the folder itself excluded).
bool DentroDeCarpetaDatos(const UnicodeString& path);

// The scratch picture "a.bmp" in the temporary folder.
UnicodeString DaNombreFicheroImagen();

// Copies from over to (replacing it); raises with the system's reason.
void CopiaFichero(const UnicodeString& from, const UnicodeString& to);

// Does nothing.
void Log(const char* text);

#pragma once
// Where photographs go: the scratch picture the camera writes, the data
// folder of each element and the names of the exported pictures.

#include <cstdint>

#include "rtl/UnicodeString.h"

// The word of a photograph section in exported file names: 1 "GENERICO",
// 2 "PATOLOGIA", 3 "FISURA", 4 "ENSAYOSOTROTIPO", 5 "OBSERVARDETALLE",
// any other value "OTROS".
UnicodeString PalabraApartado(std::int32_t apartado);

// "c:\Velkaro\" + sub, creating that folder and its parents (the outcome is
// not checked: a folder that cannot be made shows up as an error of the
// later copy). Characters that would make sub leave the data folder or name
// no valid folder are replaced by '_'.
UnicodeString DaBase(const UnicodeString& sub);

// The exported picture of one photograph:
// DaBase(sub) \ sub-WORD-number.bmp (sub sanitised as in DaBase).
UnicodeString DaNombreImagen(const UnicodeString& sub, std::int32_t apartado, std::int32_t numero);

// The scratch picture "a.bmp" in the temporary folder.
UnicodeString DaNombreFicheroImagen();

// Copies from over to (replacing it); raises with the system's reason.
void CopiaFichero(const UnicodeString& from, const UnicodeString& to);

// Does nothing.
void Log(const char* text);

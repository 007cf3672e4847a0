#pragma once
// Shows the camera window of the camera library that this module carries,
// for one picture file.

#include <windows.h>

#include "rtl/UnicodeString.h"

// Writes the RCDATA resource ResourceName of this module to FileName
// through a 1 MiB copy buffer: into a new scratch file in the same folder,
// which then replaces FileName, so that a failed write leaves no half file.
// Raises on a missing resource or a file that cannot be written or
// replaced (the scratch file is removed then).
void PasaRecursoAFichero(const UnicodeString& FileName, const UnicodeString& ResourceName);

// The path in the system's ANSI code page, only when every character has
// its own code there (no best-fit look-alike, no default character).
bool RutaAnsiExacta(const UnicodeString& ruta, AnsiString& estrecha);

// The narrow path that names ruta for the camera: ruta itself when the
// ANSI code page carries it exactly, else its folder's short (8.3) path
// followed by its file name, when that one is carried exactly; false when
// neither is (estrecha is then empty).
bool RutaParaCamara(const UnicodeString& ruta, AnsiString& estrecha);

// Writes "Vistelo_64.dll" to the temporary folder when it is not there (or
// not loaded anywhere), loads it into Library once, checks its version (one
// rewrite-and-reload retry), then shows the camera window, which saves its
// picture at FileName. The library is loaded only while a handle that
// denies writes holds a file equal to the resource (a differing file is
// rewritten once). A FileName for which RutaParaCamara finds no narrow path
// is refused before anything is loaded. Problems are told in message boxes;
// whether a picture was taken shows only in whether FileName exists
// afterwards.
void ActivaCamara(const UnicodeString& FileName, HMODULE& Library);

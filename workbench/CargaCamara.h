#pragma once
// Shows the camera window of the camera library that this module carries,
// for one picture file.

#include <windows.h>

#include "rtl/UnicodeString.h"

// Writes the RCDATA resource ResourceName of this module to FileName
// (created or truncated) through a 1 MiB copy buffer. Raises on a missing
// resource or a file that cannot be written.
void PasaRecursoAFichero(const UnicodeString& FileName, const UnicodeString& ResourceName);

// Writes "Vistelo_64.dll" to the temporary folder when it is not there (or
// not loaded anywhere), loads it into Library once, checks its version (one
// rewrite-and-reload retry), then shows the camera window, which saves its
// picture at FileName. Problems are told in message boxes; whether a picture
// was taken shows only in whether FileName exists afterwards.
void ActivaCamara(const UnicodeString& FileName, HMODULE& Library);

#include "workbench/CamaraFoto.h"

#include "rtl/Files.h"
#include "ui/Dialogs.h"
#include "ui/ModalScope.h"
#include "workbench/CargaCamara.h"
#include "workbench/FicherosFoto.h"

namespace {

TCamara defaultCamara;
TCamara* currentCamara = &defaultCamara;

}  // namespace

void TCamara::Muestra(const UnicodeString& fichero, HMODULE& libreria) { ActivaCamara(fichero, libreria); }

TCamara* SetCamara(TCamara* camara) {
  TCamara* previous = currentCamara;
  currentCamara = camara ? camara : &defaultCamara;
  return previous == &defaultCamara ? nullptr : previous;
}

TCamara& Camara() { return *currentCamara; }

UnicodeString TomaFotoNueva(HMODULE& libreria) {
  const UnicodeString scratch = DaNombreFicheroImagen();
  if (FileExists(scratch) && !DeleteFileW(scratch.c_str()) && FileExists(scratch)) {
    ShowMessage(L"No puedo borrar la imagen anterior \"" + scratch + L"\": no se toma la foto");
    return {};
  }
  {
    // The camera window runs its own modal loop in the camera library;
    // for the plug-in it is one of its modal loops all the same. Its owner
    // is the window active now, which the camera window disables and
    // enables again before it hides: left to it here, or it would hide
    // while its owner is still disabled and the activation would leave us.
    // Ended from outside (the plug-in is taken away), the camera window is
    // the scope's window: it ends its own loops, and no picture is taken.
    TModalScope modal(GetActiveWindow());
    Camara().Muestra(scratch, libreria);
    modal.Close();
  }
  return FileExists(scratch) ? scratch : UnicodeString();
}

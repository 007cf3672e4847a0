#pragma once
// Taking one photograph for the workbench: the camera seam (the camera
// library's window by default, a scripted camera in tests) and the road
// that gives the handlers a picture only when this very call took it.

#include <windows.h>

#include "rtl/UnicodeString.h"

// What the photograph handlers ask of a camera: show it for one picture
// file, which exists afterwards only if the user saved a picture. The
// default is ActivaCamara with the camera library; library is the main
// window's handle of it.
class TCamara {
 public:
  virtual ~TCamara() = default;
  virtual void Muestra(const UnicodeString& fichero, HMODULE& libreria);
};

// Installs camara (null restores the default) and returns the previous one
// (null for the default).
TCamara* SetCamara(TCamara* camara);
TCamara& Camara();

// Deletes the scratch picture, shows the camera for it and answers its path
// when the camera wrote a picture there; empty otherwise. A scratch picture
// that cannot be deleted is told in a message and the camera is not shown,
// so that an earlier picture is never taken for a new one. The camera is a
// modal loop of the plug-in (ui/ModalScope.h): while it is open the
// thread's other windows take no input and host callbacks wait. The active
// window, the camera window's owner, is the camera window's to disable and
// enable. Raises EAbort when the modal loops are ended meanwhile.
UnicodeString TomaFotoNueva(HMODULE& libreria);

#pragma once
// TCamaraFormulario: the camera window. The user picks a video input
// device, starts the live picture, saves the current frame as a 24-bit BMP
// file at the path the window was made for, and stops. Shown modally by
// MuestraCamara; Exito tells whether a picture was saved.
//
// States (buttons enabled):
//   Created   nothing           (target file deleted, Exito false)
//   Ready     Start             (first activation found devices)
//   No device nothing           (closes itself after an error box)
//   Running   Stop, Save        (closing is refused with a message)
//   Stopped   Start             (the last picture stays on screen)
// A start that fails says so and returns to Ready. Every start drops the
// picture of the capture before, so a save before the new capture's first
// frame stores nothing and says so. A save that fails says why, about the
// picture's own path, and keeps the picture saved before. A device lost while running (the graph says so)
// stops the capture, drops its last picture and returns to Ready with a
// message. The property buttons, the cross-hair and the mirror boxes exist
// but stay hidden; the property pages are modal to this window.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "camera/CaptureGraph.h"
#include "camera/VFrames.h"
#include "graphics/Bitmap.h"
#include "ui/Button.h"
#include "ui/ComboBox.h"
#include "ui/Forms.h"
#include "ui/Label.h"
#include "ui/PaintBox.h"
#include "ui/Panel.h"

class TCamaraFormulario : public TForm {
 public:
  // Builds the window for the picture file NombreFicheroCadenaAux. Make it
  // with CreateForm<TCamaraFormulario>(...) so that FormCreate runs once the
  // constructor has finished. backend makes the capture graphs (real
  // DirectShow graphs unless a test gives its own).
  TCamaraFormulario(const UnicodeString& NombreFicheroCadenaAux, TComponent* AOwner,
                    TCaptureBackend backend = VideoSampleBackend());
  ~TCamaraFormulario() override;

  // The controls, owned by the window.
  TPanel* Panel1 = nullptr;
  TComboBox* ComboBox1 = nullptr;
  TPaintBox* PaintBoxCamara = nullptr;
  TLabel* Label1 = nullptr;
  TBitBtn* BitBtn_Start = nullptr;
  TBitBtn* BitBtn_Stop = nullptr;
  TBitBtn* BitBtn_Properties = nullptr;
  TBitBtn* BitBtn_StreamProp = nullptr;
  TCheckBox* CheckBox_Crosshair = nullptr;
  TCheckBox* CheckBox_Mirror = nullptr;
  TBitBtn* BitBtn_SaveBMP = nullptr;
  TPanel* Panel2 = nullptr;

  // Event handlers, bound in the constructor.
  void FormCreate(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void BitBtn_StartClick(TObject* Sender);
  void BitBtn_StopClick(TObject* Sender);
  void BitBtn_PropertiesClick(TObject* Sender);
  void BitBtn_StreamPropClick(TObject* Sender);
  void BitBtn_SaveBMPClick(TObject* Sender);
  // Bound to the frame source: copies the newest frame, draws the
  // cross-hair into the copy when ticked, shows it. Uses no argument.
  void VideoImageNewVideoFrame(TObject* Sender, int Width, int Height, const std::uint8_t* DataPtr);
  // Bound to the frame source: the device went away while running.
  void VideoImageVideoLost(TObject* Sender);

  // A picture has been saved during this window's life.
  bool Exito = false;
  // Given to the frame source when a capture starts, as the owner of the
  // capture's dialogs; nothing sets it, and 0 stands for this window.
  std::uintptr_t ApplicationMainFormHandle = 0;
  // Full path of the picture file.
  UnicodeString NombreFicheroCadena;

  // A capture is running (read-only, for the exports' callers and tests).
  bool Capturing() const { return EnProceso; }
  // The picture that a save writes (the latest frame, cross-hair included).
  const TBitmap& VideoBitmap() const { return *fVideoBitmap; }

 private:
  void BuildControls();
  // Puts the buttons in the Ready/Stopped state (Start only).
  void ShowIdleButtons();
  // Enables or disables a button, with the glyph that goes with it.
  void Habilita(TBitBtn* button, bool enabled);
  // Runs a property call of the frame source, whose pages are a modal
  // window of this one (ui/SystemModal.h).
  void ConPaginasModales(const std::function<void()>& show);

  TCaptureBackend backend_;
  bool fActivated = false;
  std::unique_ptr<TVideoImage, TFreeDeleter> fVideoImage;
  std::unique_ptr<TBitmap> fVideoBitmap;
  bool EnProceso = false;
  // The running capture's device (for the message when it is lost).
  UnicodeString fDispositivo;
  // The last capture was lost: frames of it still queued are not shown.
  bool fCapturaPerdida = false;
  // Pictures of each button, enabled and disabled; they outlive the
  // buttons' windows.
  struct TGlifosBoton {
    TBitBtn* Boton;
    std::unique_ptr<TBitmap> Normal;
    std::unique_ptr<TBitmap> Apagado;
  };
  std::vector<TGlifosBoton> glifos_;
};

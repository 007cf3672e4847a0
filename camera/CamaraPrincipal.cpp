#include "camera/CamaraPrincipal.h"

#include <windows.h>

#include "camera/CamaraGlifos.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/ScratchFile.h"
#include "rtl/StringList.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Screen.h"
#include "ui/SystemModal.h"

namespace {

constexpr TColor kCrosshairColour = 0x0000FF;  // red
constexpr int kCrosshairWidth = 3;

// Why a file could not be written, in the window's words for the usual
// causes; the system's own text for the rest.
UnicodeString MotivoFallo(unsigned long code) {
  switch (code) {
    case 0:
      return L"no se ha podido escribir el fichero";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return L"el disco est\u00e1 lleno";
    case ERROR_ACCESS_DENIED:
      return L"no hay permiso para escribir ah\u00ed";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return L"la carpeta no existe";
    case ERROR_INVALID_NAME:
      return L"el nombre no es v\u00e1lido";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return L"otro programa tiene abierto el fichero";
    case ERROR_WRITE_PROTECT:
      return L"el disco est\u00e1 protegido contra escritura";
    default:
      return SysErrorMessage(code);
  }
}

template <typename Control>
Control* Place(TCamaraFormulario* form, TWinControl* parent, const wchar_t* name, int left, int top, int width,
               int height) {
  auto* control = new Control(form);
  control->SetName(name);
  control->SetBounds(left, top, width, height);
  control->SetParent(parent);
  return control;
}

}  // namespace

TCamaraFormulario::TCamaraFormulario(const UnicodeString& NombreFicheroCadenaAux, TComponent* AOwner,
                                     TCaptureBackend backend)
    : TForm(AOwner), backend_(std::move(backend)) {
  BuildControls();
  NombreFicheroCadena = NombreFicheroCadenaAux;
  EnProceso = false;
}

TCamaraFormulario::~TCamaraFormulario() {
  // No capture can run here (closing is refused while one does); the frame
  // source goes first, so no frame reaches a half-destroyed window.
  fVideoImage.reset();
  for (TGlifosBoton& g : glifos_) g.Boton->SetGlyph(nullptr);
}

// The window as designed: 784 x 507 client pixels at 96 dpi, centred.
void TCamaraFormulario::BuildControls() {
  SetName(L"CamaraFormulario");
  SetCaption(L"C\u00e1mara");
  SetPosition(poScreenCenter);
  SetBorderStyle(bsSizeable);
  SetColor(clBtnFace);
  Font().SetName(L"MS Sans Serif");
  Font().SetHeight(-11);
  Font().SetColor(clWindowText);
  SetClientWidth(784);
  SetClientHeight(507);

  // Siblings are made in their tab order.
  PaintBoxCamara = Place<TPaintBox>(this, this, L"PaintBoxCamara", 64, 96, 105, 105);

  Panel1 = Place<TPanel>(this, this, L"Panel1", 0, 0, 784, 57);
  Panel1->SetAlign(alTop);

  Label1 = Place<TLabel>(this, Panel1, L"Label1", 8, 8, 41, 13);
  Label1->SetCaption(L"Camaras");

  ComboBox1 = Place<TComboBox>(this, Panel1, L"ComboBox1", 8, 24, 217, 21);
  ComboBox1->SetStyle(csDropDownList);

  auto button = [this](const wchar_t* name, int left, int top, int width, const wchar_t* caption,
                       std::unique_ptr<TBitmap> glyph, void (TCamaraFormulario::*handler)(TObject*)) {
    auto* b = Place<TBitBtn>(this, Panel1, name, left, top, width, 33);
    b->SetCaption(caption);
    auto faded = GlifoApagado(*glyph);
    glifos_.push_back({b, std::move(glyph), std::move(faded)});
    Habilita(b, false);
    b->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
    return b;
  };
  BitBtn_Start = button(L"BitBtn_Start", 232, 10, 113, L"Iniciar", GlifoIniciar(),
                        &TCamaraFormulario::BitBtn_StartClick);
  BitBtn_Stop = button(L"BitBtn_Stop", 352, 10, 113, L"Parar", GlifoParar(), &TCamaraFormulario::BitBtn_StopClick);
  BitBtn_Properties = button(L"BitBtn_Properties", 472, 49, 121, L"Camera options", GlifoPropiedades(),
                             &TCamaraFormulario::BitBtn_PropertiesClick);
  BitBtn_Properties->SetVisible(false);
  BitBtn_StreamProp = button(L"BitBtn_StreamProp", 599, 49, 121, L"Video options", GlifoPropiedades(),
                             &TCamaraFormulario::BitBtn_StreamPropClick);
  BitBtn_StreamProp->SetVisible(false);

  CheckBox_Crosshair = Place<TCheckBox>(this, Panel1, L"CheckBox_Crosshair", 232, 48, 145, 17);
  CheckBox_Crosshair->SetCaption(L"Add a cross-hair");
  CheckBox_Crosshair->SetVisible(false);
  CheckBox_Mirror = Place<TCheckBox>(this, Panel1, L"CheckBox_Mirror", 232, 64, 145, 17);
  CheckBox_Mirror->SetCaption(L"Flip image horizontally");
  CheckBox_Mirror->SetVisible(false);

  BitBtn_SaveBMP = button(L"BitBtn_SaveBMP", 471, 10, 249, L"Guardar imagen actual", GlifoGuardar(),
                          &TCamaraFormulario::BitBtn_SaveBMPClick);

  Panel2 = Place<TPanel>(this, this, L"Panel2", 0, 466, 784, 41);
  Panel2->SetAlign(alBottom);

  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  OnActivate = [this](TObject* sender) { FormActivate(sender); };
  OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

void TCamaraFormulario::FormCreate(TObject*) {
  PaintBoxCamara->SetAlign(alClient);
  fActivated = false;
  fVideoBitmap = std::make_unique<TBitmap>();
  fVideoImage.reset(new TVideoImage(backend_));
  fVideoImage->OnNewVideoFrame = [this](TObject* sender, int width, int height, const std::uint8_t* data) {
    VideoImageNewVideoFrame(sender, width, height, data);
  };
  fVideoImage->OnVideoLost = [this](TObject* sender) { VideoImageVideoLost(sender); };
  SetCaption(L"C\u00e1mara");
  // A picture left from an earlier call must not pass for a new one; a
  // file that cannot be deleted stays, without a message.
  if (FileExists(NombreFicheroCadena)) DeleteFileW(NombreFicheroCadena.c_str());
  Exito = false;
}

void TCamaraFormulario::FormActivate(TObject*) {
  if (fActivated) return;
  fActivated = true;

  TStringList devices;
  fVideoImage->GetListOfDevices(devices);
  if (devices.Count() > 0) {
    ComboBox1->Items().Assign(devices);
    ComboBox1->SetItemIndex(0);
    Habilita(BitBtn_Start, true);
    return;
  }
  SetCaption(L"Camara  [No hay dispositivos de video]");
  MessageDlg(L"No hay dispositivos de video.\nCerrando.", mtError, mbOK);
  PostMessageW(Handle(), WM_CLOSE, 0, 0);
  SetModalResult(mrCancel);
}

void TCamaraFormulario::FormCloseQuery(TObject*, bool& CanClose) {
  if (EnProceso) {
    ShowMessage(L"Se debe detener la c\u00e1mara primero");
    CanClose = false;
    return;
  }
  CanClose = true;
}

void TCamaraFormulario::FormClose(TObject* Sender, TCloseAction&) {
  if (EnProceso) BitBtn_StopClick(Sender);
}

void TCamaraFormulario::BitBtn_StartClick(TObject*) {
  Screen->SetCursor(crHourGlass);
  Habilita(BitBtn_Start, false);
  // Lets the disabled button repaint before the graph is built.
  Application->ProcessMessages();

  // The picture of an earlier capture (perhaps of another device) must not
  // be saved as one of this: until its first frame there is none.
  fVideoBitmap = std::make_unique<TBitmap>();
  PaintBoxCamara->Invalidate();

  const int index = ComboBox1->ItemIndex();
  const UnicodeString device = index >= 0 ? ComboBox1->Items().Strings(index) : UnicodeString();
  // The capture's dialogs are owned by this window unless a handle is given.
  const std::uintptr_t owner =
      ApplicationMainFormHandle ? ApplicationMainFormHandle : reinterpret_cast<std::uintptr_t>(Handle());
  int started = 1;
  try {
    started = fVideoImage->VideoStart(device, owner);
  } catch (...) {
    Screen->SetCursor(crDefault);
    ShowIdleButtons();
    throw;
  }
  Screen->SetCursor(crDefault);
  if (started != 0) {
    // The frame source has released the capture already: no frame will
    // come, so the window goes back to Ready instead of a blank Running.
    ShowIdleButtons();
    EnProceso = false;
    MessageDlg(L"No se puede iniciar la c\u00e1mara \"" + device + L"\".", mtError, mbOK);
    return;
  }
  Habilita(BitBtn_Stop, true);
  Habilita(BitBtn_Properties, true);
  Habilita(BitBtn_StreamProp, true);
  Habilita(BitBtn_SaveBMP, true);
  EnProceso = true;
  fDispositivo = device;
  fCapturaPerdida = false;
}

void TCamaraFormulario::BitBtn_StopClick(TObject*) {
  fVideoImage->VideoStop();
  ShowIdleButtons();
  EnProceso = false;
}

void TCamaraFormulario::ShowIdleButtons() {
  Habilita(BitBtn_Start, true);
  Habilita(BitBtn_Stop, false);
  Habilita(BitBtn_Properties, false);
  Habilita(BitBtn_StreamProp, false);
  Habilita(BitBtn_SaveBMP, false);
}

void TCamaraFormulario::Habilita(TBitBtn* button, bool enabled) {
  button->SetEnabled(enabled);
  for (const TGlifosBoton& g : glifos_)
    if (g.Boton == button) button->SetGlyph(enabled ? g.Normal.get() : g.Apagado.get());
}

void TCamaraFormulario::BitBtn_SaveBMPClick(TObject*) {
  // Before the first frame there is no picture: writing an empty file and
  // reporting success would hand the caller a picture that is not one.
  if (fVideoBitmap->Empty()) {
    MessageDlg(L"Todav\u00eda no ha llegado ninguna imagen de la c\u00e1mara: no se ha guardado nada.\n"
               L"Espere a ver la imagen y vuelva a guardar.",
               mtWarning, mbOK);
    return;
  }
  // Written beside the target, flushed and moved over it in one step: a
  // write, a flush or a close that fails leaves the target as it was, and
  // Exito keeps its value. The caller, which judges by the file's
  // existence, never finds a broken picture. The failure is told about the
  // picture, not about the scratch file, and the window goes on.
  try {
    TScratchFile file(NombreFicheroCadena);
    fVideoBitmap->SaveToStream(file.Stream());
    file.Commit();
  } catch (const std::exception& error) {
    const auto* stream = dynamic_cast<const EStreamError*>(&error);
    MessageDlg(L"No se ha podido guardar la imagen \"" + NombreFicheroCadena + L"\": " +
                   MotivoFallo(stream ? stream->ErrorCode() : 0) + L".",
               mtError, mbOK);
    return;
  }
  Exito = true;
}

void TCamaraFormulario::BitBtn_PropertiesClick(TObject*) {
  ConPaginasModales([this] { fVideoImage->ShowProperty(); });
}

void TCamaraFormulario::BitBtn_StreamPropClick(TObject*) {
  ConPaginasModales([this] { fVideoImage->ShowProperty_Stream(); });
}

void TCamaraFormulario::ConPaginasModales(const std::function<void()>& show) {
  // The pages are modal to this window: no click reaches it meanwhile, and
  // it is enabled again before they go, so that it is active after them.
  RunSystemModal(Handle(), show);
}

void TCamaraFormulario::VideoImageVideoLost(TObject*) {
  // The frame source has stopped the capture already. Its last picture is
  // dropped: it must not be saved later as if it were new.
  ShowIdleButtons();
  EnProceso = false;
  fCapturaPerdida = true;
  fVideoBitmap = std::make_unique<TBitmap>();
  PaintBoxCamara->Invalidate();
  MessageDlg(L"Se ha perdido la c\u00e1mara \"" + fDispositivo + L"\". La captura se ha detenido.", mtError, mbOK);
}

void TCamaraFormulario::VideoImageNewVideoFrame(TObject*, int, int, const std::uint8_t*) {
  if (fCapturaPerdida) return;
  fVideoImage->GetBitmap(*fVideoBitmap);
  const int w = fVideoBitmap->Width();
  const int h = fVideoBitmap->Height();

  if (CheckBox_Crosshair->Checked()) {
    // Drawn into the picture itself, so that a saved picture shows it.
    TCanvas& c = fVideoBitmap->Canvas();
    c.Brush.Style = bsClear;
    c.Pen.Color = kCrosshairColour;
    c.Pen.Width = kCrosshairWidth;
    c.Pen.Style = psSolid;
    c.MoveTo(0, h / 2);
    c.LineTo(w, h / 2);
    c.MoveTo(w / 2, 0);
    c.LineTo(w / 2, h);
    for (int i = 1; i <= 3; ++i) {
      const int r = (h / 8) * i;
      c.Ellipse(w / 2 - r, h / 2 - r, w / 2 + r, h / 2 + r);
    }
  }

  // Drawn at its own size from the top-left corner: the paint box cuts off
  // what does not fit and keeps what lies outside the frame.
  TCanvas& screen = PaintBoxCamara->Canvas();
  if (CheckBox_Mirror->Checked()) {
    // A reversed source rectangle mirrors the view only, not the picture.
    screen.CopyRect(Rect(0, 0, w, h), fVideoBitmap->Canvas(), Rect(w - 1, 0, 0, h));
  } else {
    screen.Draw(0, 0, fVideoBitmap.get());
  }
}

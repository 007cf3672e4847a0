// A sample form with the library's controls, for a human to look at (see
// tools/ui-screenshot). Arguments: --tab N shows page N; --ready-file F is
// written once the form has painted; the program ends when --quit-file F
// appears (or after a minute).
#include <windows.h>

#include <string>

#include "data/DataSource.h"
#include "data/VirtualTable.h"
#include "graphics/Bitmap.h"
#include "ui/Application.h"
#include "ui/ComboBox.h"
#include "ui/DBComboBox.h"
#include "ui/DBCtrlGrid.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBEdit.h"
#include "ui/DBImage.h"
#include "ui/DBNavigator.h"
#include "ui/Forms.h"
#include "ui/Label.h"
#include "ui/PageControl.h"
#include "ui/Panel.h"
#include "ui/ScrollBox.h"
#include "ui/StringGrid.h"

namespace {

// Creates a control of type T owned by owner inside parent and sets its bounds; a negative width
// or height keeps the size the control was created with, so Make<TLabel>(owner, parent, 72, 3)
// moves a label to (72, 3) without resizing it.
template <typename T>
T* Make(TComponent* owner, TWinControl* parent, int left, int top, int width = -1, int height = -1) {
  auto* control = new T(owner);
  control->SetParent(parent);
  control->SetBounds(left, top, width < 0 ? control->Width() : width, height < 0 ? control->Height() : height);
  return control;
}

// The label keeps its created size; only its caption is set after placing it.
TLabel* AddLabel(TComponent* owner, TWinControl* parent, int left, int top, const wchar_t* text) {
  auto* label = Make<TLabel>(owner, parent, left, top);
  label->SetCaption(text);
  return label;
}

// A picture with a gradient, so stretching and proportions show.
TBytes SamplePicture(int width, int height) {
  TBitmap bitmap;
  bitmap.SetSize(width, height);
  // Each row gets three bytes per pixel: the first rises across the width (255 * 319 / 320 = 254
  // in the last column of a 320-wide picture), the second rises the same way down the height, and
  // the third stays at 160.
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      row[x * 3] = static_cast<std::uint8_t>(255 * x / width);
      row[x * 3 + 1] = static_cast<std::uint8_t>(255 * y / height);
      row[x * 3 + 2] = 160;
    }
  }
  // The bitmap is saved through a memory stream, whose bytes become the Imagen blob value of a
  // record.
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  return stream.Bytes();
}

class SampleForm : public TForm {
 public:
  // Both tables are filled and opened before any control is built, so the data-aware controls
  // below attach to open data sets.
  SampleForm() : TForm(nullptr) {
    SetCaption(L"Velkaro");
    SetClientWidth(672);
    SetClientHeight(511);
    SetPosition(poScreenCenter);
    SetBorderIcons(biSystemMenu | biMaximize);
    Padding().SetAll(10);

    // The order of these definitions sets the order of values in each AppendRecord: Guid,
    // Descripcion, Material, Fecha, Imagen.
    elements.AddFieldDef(L"Guid", ftString, 40);
    elements.AddFieldDef(L"Descripcion", ftString, 300);
    elements.AddFieldDef(L"Material", ftInteger);
    elements.AddFieldDef(L"Fecha", ftDateTime);
    elements.AddFieldDef(L"Imagen", ftBlob);
    elements.AppendRecord({UnicodeString(L"2O2Fr$t4X7Zf8NOew3FLOH"), UnicodeString(L"Pilar de planta baja"),
                           std::int64_t{1}, UnicodeString(L"2024-05-17 00:00:00"), SamplePicture(320, 200)});
    // This record has an empty TFieldValue for Fecha, so the date picker also has a record with no
    // date.
    elements.AppendRecord({UnicodeString(L"1hOSvn6df7F8_7GcBWlRGQ"), UnicodeString(L"Viga de cubierta"),
                           std::int64_t{3}, TFieldValue{}, SamplePicture(120, 160)});
    elements.Open();
    materials.AddFieldDef(L"ID_Material", ftInteger);
    materials.AddFieldDef(L"Descripcion_Material", ftString, 20);
    // Ids start at 1 and rise with each name, so Hormigón is 1 and Madera is 3; these are the
    // Material values 1 and 3 of the two elements.
    int id = 1;
    for (const wchar_t* name : {L"Hormigón", L"Metálico", L"Madera", L"Mampostería", L"Otro"})
      materials.AppendRecord({std::int64_t{id++}, UnicodeString(name)});
    materials.Open();

    auto* bottom = Make<TPanel>(this, this, 0, 442, 652, 69);
    bottom->SetAlign(alBottom);
    bottom->Padding().Right = 10;
    auto* navigator = Make<TDBNavigator>(this, bottom, 24, 16, 222, 33);
    navigator->SetDataSource(&source);
    // Only the edit, post and cancel buttons are shown, their NavBit values or-ed into one set.
    navigator->SetVisibleButtons(NavBit(nbEdit) | NavBit(nbPost) | NavBit(nbCancel));
    auto* version = Make<TLabel>(this, bottom, 600, 0);
    version->SetAlign(alRight);
    version->SetAlignment(taRightJustify);
    version->SetLayout(tlCenter);
    version->SetCaption(L"V 1.10");

    // pages must be assigned here, before the Sheet calls below attach each new sheet to it; with
    // four sheets, --tab takes 0 to 3.
    pages = Make<TPageControl>(this, this, 0, 0, 652, 400);
    pages->SetAlign(alClient);
    auto* definition = Sheet(L"DEFINICION");
    auto* analysis = Sheet(L"ANÁLISIS GENÉRICO");
    auto* several = Sheet(L"VARIOS ELEMENTOS");
    Sheet(L"MEDICIONES TÉCNICAS EN ELEMENTOS");

    AddLabel(this, definition, 72, 3, L"GUID");
    // Width -1 keeps the created width, and AutoSize then fits the text to the Guid value.
    Bound<TDBText>(definition, 173, 3, -1, L"Guid")->SetAutoSize(true);
    AddLabel(this, definition, 72, 110, L"Descripción");
    Bound<TDBEdit>(definition, 173, 107, 259, L"Descripcion");
    AddLabel(this, definition, 72, 151, L"Material");
    // The combo stores in Material the ID_Material of the chosen row of materials and lists its
    // Descripcion_Material.
    auto* material = Bound<TDBLookupComboBox>(definition, 173, 147, 259, L"Material");
    material->SetListSource(&materialSource);
    material->SetKeyField(L"ID_Material");
    material->SetListField(L"Descripcion_Material");
    material->SetDropDownRows(20);
    AddLabel(this, definition, 72, 272, L"Fecha");
    Bound<TwwDBDateTimePicker>(definition, 173, 269, 121, L"Fecha");

    auto* box = Make<TScrollBox>(this, analysis, 0, 0);
    box->SetAlign(alClient);
    box->SetTracking(true);
    box->Padding().SetAll(10);
    auto* imagePanel = TopPanel(box, 255);
    // Stretch and Proportional together let the 320 by 200 and 120 by 160 pictures show whether
    // their shapes are kept.
    auto* image = Bound<TDBImage>(imagePanel, 32, 16, 281, L"Imagen", 217);
    image->SetStretch(true);
    image->SetProportional(true);
    Make<TButton>(this, imagePanel, 336, 16, 179, 33)->SetCaption(L"Foto elemento");
    TopPanel(box, 41)->SetCaption(L"Patologías");
    // Top 10000 places the grid after the panels already stacked at the top of the box, as
    // TopPanel does.
    auto* grid = Make<TDBCtrlGrid>(this, box, 0, 10000);
    grid->SetPanelWidth(520);
    grid->SetPanelHeight(120);
    grid->SetAlign(alTop);
    grid->SetDataSource(&source);
    auto* thumb = Bound<TDBImage>(grid, 41, 10, 140, L"Imagen", 100);
    thumb->SetStretch(true);
    thumb->SetProportional(true);
    AddLabel(this, grid, 200, 12, L"Notas");
    Bound<TDBEdit>(grid, 200, 30, 250, L"Descripcion");
    // One row per record of elements, two here.
    grid->SetRowCount(elements.RecordCount());
    for (int i = 0; i < 4; ++i) {
      auto* item = TopPanel(box, 88);
      AddLabel(this, item, 10, 10, L"Observaciones del ensayo");
      // Left 200 plus width Width() - 210 leaves 10 pixels on the right; with all anchors the memo
      // follows the panel's size.
      auto* memo = Make<TMemo>(this, item, 200, 10, item->Width() - 210, 68);
      memo->SetAnchors(AnchorsAll);
      memo->SetText(L"Fisura vertical en la cara norte.");
    }

    AddLabel(this, several, 16, 20, L"Material");
    auto* materialCombo = Make<TComboBox>(this, several, 96, 16, 145);
    materialCombo->SetStyle(csDropDownList);
    // Only three of the five material names, as plain strings not tied to the materials table.
    for (const wchar_t* name : {L"Hormigón", L"Metálico", L"Madera"}) materialCombo->Items().Add(name);
    materialCombo->SetItemIndex(0);
    AddLabel(this, several, 16, 60, L"Familia");
    auto* family = Make<TComboBox>(this, several, 96, 57, 145);
    family->SetStyle(csDropDownList);
    family->Items().Add(L" Estructura pilar");
    family->SetItemIndex(0);
    // No width or height given, so the button keeps its created size; left and bottom anchors hold
    // it to the page's bottom edge.
    auto* modify = Make<TButton>(this, several, 166, 304);
    modify->SetCaption(L"Modificar");
    modify->SetAnchors(akLeft | akBottom);
    auto* table = Make<TAdvStringGrid>(this, several, 272, 16, 265, 313);
    table->SetAnchors(AnchorsAll);
    table->SetColCount(3);
    table->SetRowCount(4);
    // Row 0 holds the headings; SetCells takes column then row, hence cells[r][c] passed as (c,
    // r).
    const wchar_t* cells[4][3] = {{L"GUID", L"Name", L"Tag"},
                                  {L"2O2Fr$t4X7Zf8NOew3FLOH", L"Pilar P1", L"101"},
                                  {L"1hOSvn6df7F8_7GcBWlRGQ", L"Viga V2", L"102"},
                                  {L"3cUkl32yn9qRSPvBJVyWw5", L"Muro M1", L""}};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) table->SetCells(c, r, cells[r][c]);
    table->SetSelection({0, 1, 2, 2});
  }

  TPageControl* pages;

 private:
  TTabSheet* Sheet(const wchar_t* caption) {
    auto* sheet = new TTabSheet(this);
    sheet->SetPageControl(pages);
    sheet->SetCaption(caption);
    return sheet;
  }
  // Top is set to 10000 before alTop and before the panel joins the box, so it is stacked below
  // the top-aligned panels already there.
  TPanel* TopPanel(TScrollBox* box, int height) {
    auto* panel = new TPanel(this);
    panel->SetHeight(height);
    panel->SetTop(10000);
    panel->SetAlign(alTop);
    panel->SetParent(box);
    return panel;
  }
  template <typename T>
  T* Bound(TWinControl* parent, int left, int top, int width, const wchar_t* field, int height = -1) {
    auto* control = Make<T>(this, parent, left, top, width, height);
    control->SetDataSource(&source);
    control->SetDataField(field);
    return control;
  }

  // Declared before source, so elements is constructed before source takes its address; materials
  // stands before materialSource for the same reason.
  TVirtualTable elements;
  TDataSource source{&elements};
  TVirtualTable materials;
  TDataSource materialSource{&materials};
};

// Searches argv[1] to argv[argc - 2] and returns the argument after the name; a name in last place
// has no value and is ignored, and an absent name gives an empty string. With argv {prog, --tab,
// 2}, i = 1 matches and "2" is returned.
std::wstring Argument(int argc, wchar_t** argv, const wchar_t* name) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::wstring(argv[i]) == name) return argv[i + 1];
  return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int code = 0;
  GuardBoundary([&] {
    std::unique_ptr<SampleForm, TFreeDeleter> form(CreateForm<SampleForm>());
    const std::wstring tab = Argument(argc, argv, L"--tab");
    // Without --tab the page control stays on its default page.
    if (!tab.empty()) form->pages->SetActivePageIndex(std::stoi(tab));
    form->Show();
    const std::wstring ready = Argument(argc, argv, L"--ready-file");
    const std::wstring quit = Argument(argc, argv, L"--quit-file");
    // Differences of GetTickCount values are unsigned DWORD arithmetic, so they stay correct
    // across the counter's wrap.
    const DWORD start = GetTickCount();
    bool told = false;
    // At most one minute; each round pumps messages, then waits up to 50 ms or until input
    // arrives.
    while (GetTickCount() - start < 60000) {
      Application->ProcessMessages();
      // Once, after more than 1.5 seconds: the ready file is created empty (truncated if present)
      // and its handle closed at once; without a quit file the loop ends here.
      if (!told && GetTickCount() - start > 1500) {
        told = true;
        if (!ready.empty()) CloseHandle(CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (quit.empty()) break;
      }
      // The quit file is looked for only after the ready step, so one that exists from the start
      // still leaves the form up for 1.5 seconds.
      if (told && !quit.empty() && GetFileAttributesW(quit.c_str()) != INVALID_FILE_ATTRIBUTES) break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  });
  return code;
}

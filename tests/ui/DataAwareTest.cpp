// Data-aware controls against in-memory tables: what they show, how the
// user's input reaches the field (edit mode first), lookups by key,
// pictures in and out of a blob field, the navigator and the control grid.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "UiFixture.h"
#include "data/DataSource.h"
#include "data/VirtualTable.h"
#include "rtl/Files.h"
#include "ui/DBComboBox.h"
#include "ui/DBCtrlGrid.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBEdit.h"
#include "ui/DBImage.h"
#include "ui/DBNavigator.h"

#include <commctrl.h>

namespace {

// The user replaces an editor's text by typing, key by key.
void TypeKeys(HWND editor, const wchar_t* text) {
  SendMessageW(editor, EM_SETSEL, 0, -1);
  for (const wchar_t* c = text; *c; ++c) SendMessageW(editor, WM_CHAR, *c, 1);
}

// The user types text into an editor, then the focus leaves it.
void Type(TWinControl* editor, TWinControl* parent, const wchar_t* text) {
  TypeKeys(editor->Handle(), text);
  SendMessageW(parent->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(editor->Handle()), EN_KILLFOCUS),
               reinterpret_cast<LPARAM>(editor->Handle()));
}

// The user picks item index of a combo box.
void Pick(TComboBox* combo, TWinControl* parent, int index) {
  SendMessageW(combo->Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(parent->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo->Handle()), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo->Handle()));
}

// The user picks a day in a date picker.
void PickDay(TWinControl* picker, TWinControl* parent, const SYSTEMTIME& day) {
  NMDATETIMECHANGE change{};
  change.nmhdr.hwndFrom = picker->Handle();
  change.nmhdr.code = DTN_DATETIMECHANGE;
  change.dwFlags = GDT_VALID;
  change.st = day;
  SendMessageW(parent->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&change));
}

struct DataAware : ::testing::Test, FormFixture {
  DataAware() {
    elements.AddFieldDef(L"Guid", ftString, 40);
    elements.AddFieldDef(L"Descripcion", ftString, 300);
    elements.AddFieldDef(L"Material", ftInteger);
    elements.AddFieldDef(L"Fecha_Urgencia", ftDateTime);
    elements.AddFieldDef(L"Imagen", ftBlob);
    elements.AppendRecord({UnicodeString(L"G1"), UnicodeString(L"Pilar P1"), std::int64_t{1}});
    elements.AppendRecord({UnicodeString(L"G2"), TFieldValue{}, TFieldValue{},
                           UnicodeString(L"2024-05-17 00:00:00")});
    elements.Open();
    materials.AddFieldDef(L"ID_Material", ftInteger);
    materials.AddFieldDef(L"Descripcion_Material", ftString, 20);
    int id = 1;
    for (const wchar_t* name : {L"Hormigón", L"Metálico", L"Madera", L"Mampostería", L"Otro"})
      materials.AppendRecord({std::int64_t{id++}, UnicodeString(name)});
    materials.Open();
  }
  ~DataAware() override {
    form.reset();  // controls go before the data they show
  }
  template <typename Control>
  Control* Bound(const wchar_t* field) {
    auto* control = new Control(form.get());
    control->SetParent(form.get());
    control->SetDataSource(&elementSource);
    control->SetDataField(field);
    return control;
  }
  TVirtualTable elements;
  TDataSource elementSource{&elements};
  TVirtualTable materials;
  TDataSource materialSource{&materials};
};

TEST_F(DataAware, EditShowsTheFieldAndTypingGoesThroughEditMode) {
  auto* edit = Bound<TDBEdit>(L"Descripcion");
  EXPECT_EQ(edit->Text(), L"Pilar P1");
  EXPECT_EQ(elements.State(), dsBrowse);

  Type(edit, form.get(), L"Pilar P1 fisurado");
  EXPECT_EQ(elements.State(), dsEdit);
  EXPECT_EQ(elements.FieldByName(L"Descripcion").AsString(), L"Pilar P1 fisurado");
  elements.Post();
  elements.Next();
  EXPECT_EQ(edit->Text(), L"");
  elements.First();
  EXPECT_EQ(edit->Text(), L"Pilar P1 fisurado");
}

TEST_F(DataAware, PendingTextIsWrittenWhenTheDatasetPosts) {
  auto* memo = Bound<TDBMemo>(L"Descripcion");
  TypeKeys(memo->Handle(), L"Notas\rsegunda línea");  // focus still there
  EXPECT_EQ(elements.State(), dsEdit);
  elements.Post();
  EXPECT_EQ(elements.FieldByName(L"Descripcion").AsString(), L"Notas\r\nsegunda línea");
}

TEST_F(DataAware, TypingIsRefusedWhereTheDatasetMayNotEdit) {
  auto* edit = Bound<TDBEdit>(L"Descripcion");
  elementSource.AutoEdit = false;
  TypeKeys(edit->Handle(), L"otra cosa");
  EXPECT_EQ(elements.State(), dsBrowse);
  EXPECT_EQ(edit->Text(), L"Pilar P1");
  EXPECT_EQ(elements.FieldByName(L"Descripcion").AsString(), L"Pilar P1");
}

// Each kind of editor: what the user does to it, and what it shows.
struct EditorKind {
  const char* name;
  const wchar_t* field;
  TWinControl* (*make)(TForm* form, TDataSource* materials);
  void (*input)(TWinControl* control, TForm* form);
  UnicodeString (*shown)(TWinControl* control);
  const wchar_t* shownOnFirstRecord;
  const wchar_t* shownOnNoRecord;
};

const EditorKind kEditors[] = {
    {"edit", L"Descripcion", [](TForm* f, TDataSource*) -> TWinControl* { return new TDBEdit(f); },
     [](TWinControl* c, TForm*) { TypeKeys(c->Handle(), L"otra cosa"); },
     [](TWinControl* c) { return c->Text(); }, L"Pilar P1", L""},
    {"combo box", L"Descripcion",
     [](TForm* f, TDataSource*) -> TWinControl* {
       auto* combo = new TDBComboBox(f);
       combo->Items().Add(L"Sí");
       combo->Items().Add(L"No");
       return combo;
     },
     [](TWinControl* c, TForm* f) { Pick(static_cast<TComboBox*>(c), f, 1); },
     [](TWinControl* c) { return c->Text(); }, L"Pilar P1", L""},
    {"lookup", L"Material",
     [](TForm* f, TDataSource* materials) -> TWinControl* {
       auto* lookup = new TDBLookupComboBox(f);
       lookup->SetListSource(materials);
       lookup->SetKeyField(L"ID_Material");
       lookup->SetListField(L"Descripcion_Material");
       return lookup;
     },
     [](TWinControl* c, TForm* f) { Pick(static_cast<TComboBox*>(c), f, 3); },
     [](TWinControl* c) { return c->Text(); }, L"Hormigón", L""},
    {"date picker", L"Fecha_Urgencia",
     [](TForm* f, TDataSource*) -> TWinControl* { return new TwwDBDateTimePicker(f); },
     [](TWinControl* c, TForm* f) { PickDay(c, f, {2025, 1, 0, 31, 0, 0, 0, 0}); },
     [](TWinControl* c) {
       auto* picker = static_cast<TDateTimePicker*>(c);
       return picker->Empty() ? UnicodeString(L"(empty)") : DateToIsoText(picker->DateTime());
     },
     L"(empty)", L"(empty)"},
};

// Input the dataset does not take (no automatic edit mode; an insert that
// a BeforeInsert handler aborts) leaves the data alone, and every kind of
// editor shows the field's value again.
TEST_F(DataAware, RefusedInputGivesWayToTheFieldInEveryEditor) {
  std::vector<TWinControl*> controls;
  for (const EditorKind& kind : kEditors) {
    auto* control = kind.make(form.get(), &materialSource);
    control->SetParent(form.get());
    auto& bound = dynamic_cast<IDataFieldControl&>(*control);
    bound.SetDataSource(&elementSource);
    bound.SetDataField(kind.field);
    controls.push_back(control);
  }

  elementSource.AutoEdit = false;
  for (size_t i = 0; i < controls.size(); ++i) {
    const EditorKind& kind = kEditors[i];
    SCOPED_TRACE(kind.name);
    const TFieldValue before = elements.FieldByName(kind.field).Value();
    kind.input(controls[i], form.get());
    EXPECT_EQ(elements.State(), dsBrowse);
    EXPECT_EQ(elements.FieldByName(kind.field).Value(), before);
    EXPECT_EQ(kind.shown(controls[i]), kind.shownOnFirstRecord);
  }

  // No record left: edit mode would insert one, and the insert is aborted.
  elementSource.AutoEdit = true;
  while (!elements.IsEmpty()) elements.Delete();
  elements.BeforeInsert = [](TDataSet*) { throw EAbort(); };
  for (size_t i = 0; i < controls.size(); ++i) {
    const EditorKind& kind = kEditors[i];
    SCOPED_TRACE(kind.name);
    kind.input(controls[i], form.get());
    EXPECT_EQ(elements.State(), dsBrowse);
    EXPECT_EQ(elements.RecordCount(), 0);
    EXPECT_EQ(kind.shown(controls[i]), kind.shownOnNoRecord);
  }
  EXPECT_TRUE(seam.messages.empty());  // an abort is silent
}

// Every control bound to one field is reached through one face, as code
// that binds the controls of a panel reaches them; controls that show a
// whole dataset have no field and do not show it.
TEST_F(DataAware, FieldControlsAreBoundThroughOneFace) {
  auto* edit = new TDBEdit(form.get());
  auto* text = new TDBText(form.get());
  auto* picker = new TwwDBDateTimePicker(form.get());
  const std::pair<TControl*, const wchar_t*> controls[] = {
      {edit, L"Descripcion"},
      {new TDBMemo(form.get()), L"Descripcion"},
      {text, L"Guid"},
      {new TDBComboBox(form.get()), L"Descripcion"},
      {new TDBLookupComboBox(form.get()), L"Material"},
      {new TDBImage(form.get()), L"Imagen"},
      {picker, L"Fecha_Urgencia"},
  };
  for (size_t i = 0; i < std::size(controls); ++i) {
    SCOPED_TRACE(::testing::Message() << "control " << i);
    const auto& [control, field] = controls[i];
    control->SetParent(form.get());
    auto* bound = dynamic_cast<IDataFieldControl*>(control);
    ASSERT_NE(bound, nullptr);
    bound->SetDataSource(&elementSource);
    bound->SetDataField(field);
    EXPECT_EQ(bound->DataSource(), &elementSource);
    EXPECT_EQ(bound->DataField(), field);
  }
  // Bound so, they show the field.
  EXPECT_EQ(edit->Text(), L"Pilar P1");
  EXPECT_EQ(text->Caption(), L"G1");
  elements.Next();
  EXPECT_EQ(DateToIsoText(picker->DateTime()), L"2024-05-17");

  auto* navigator = new TDBNavigator(form.get());
  auto* grid = new TDBCtrlGrid(form.get());
  auto* plain = new TEdit(form.get());
  for (TControl* other : std::initializer_list<TControl*>{navigator, grid, plain})
    EXPECT_EQ(dynamic_cast<IDataFieldControl*>(other), nullptr);
}

TEST_F(DataAware, BadNumberIsReportedAndLosesNothing) {
  auto* edit = Bound<TDBEdit>(L"Material");
  Type(edit, form.get(), L"tres");
  ASSERT_EQ(seam.messages.size(), 1u);
  EXPECT_NE(seam.messages[0].Text.find(L"tres"), UnicodeString::npos);
  EXPECT_EQ(elements.FieldByName(L"Material").AsInteger(), 1);
}

TEST_F(DataAware, TextFollowsTheCurrentRecord) {
  auto* text = Bound<TDBText>(L"Guid");
  EXPECT_EQ(text->Caption(), L"G1");
  elements.Next();
  EXPECT_EQ(text->Caption(), L"G2");
  elements.Close();
  EXPECT_EQ(text->Caption(), L"");
}

TEST_F(DataAware, LookupShowsTheListTextOfTheKeyAndStoresTheChosenKey) {
  auto* lookup = Bound<TDBLookupComboBox>(L"Material");
  lookup->SetListSource(&materialSource);
  lookup->SetKeyField(L"ID_Material");
  lookup->SetListField(L"Descripcion_Material");
  lookup->SetDropDownRows(20);
  EXPECT_EQ(lookup->Items().Count(), 5);
  EXPECT_EQ(lookup->Text(), L"Hormigón");

  elements.Next();  // Material is null
  EXPECT_EQ(lookup->ItemIndex(), -1);
  Pick(lookup, form.get(), 4);
  EXPECT_EQ(elements.State(), dsEdit);
  EXPECT_EQ(elements.FieldByName(L"Material").AsInteger(), 5);
  elements.Post();

  // A key no list record has shows as nothing.
  elements.Edit();
  elements.FieldByName(L"Material").SetAsInteger(9);
  EXPECT_EQ(lookup->ItemIndex(), -1);
  EXPECT_EQ(lookup->Text(), L"");
  // The list dataset moving does not disturb the choice.
  elements.FieldByName(L"Material").SetAsInteger(2);
  materials.Last();
  EXPECT_EQ(lookup->Text(), L"Metálico");
}

TEST_F(DataAware, ComboBoxStoresChoicesAndTypedText) {
  auto* combo = Bound<TDBComboBox>(L"Descripcion");
  combo->Items().Add(L"Sí");
  combo->Items().Add(L"No");
  Pick(combo, form.get(), 1);
  EXPECT_EQ(elements.FieldByName(L"Descripcion").AsString(), L"No");
  elements.Post();
  // Typed text that is no choice is stored as typed.
  HWND edit = GetWindow(combo->Handle(), GW_CHILD);
  ASSERT_TRUE(edit);
  TypeKeys(edit, L"Parcialmente");
  elements.Post();
  EXPECT_EQ(elements.FieldByName(L"Descripcion").AsString(), L"Parcialmente");
}

TEST_F(DataAware, DatePickerIsEmptyForNullAndWritesThePickedDay) {
  auto* picker = Bound<TwwDBDateTimePicker>(L"Fecha_Urgencia");
  EXPECT_TRUE(picker->Empty());
  elements.Next();
  EXPECT_FALSE(picker->Empty());
  EXPECT_EQ(DateToIsoText(picker->DateTime()), L"2024-05-17");

  NMDATETIMECHANGE change{};
  change.nmhdr.hwndFrom = picker->Handle();
  change.nmhdr.code = DTN_DATETIMECHANGE;
  change.dwFlags = GDT_VALID;
  change.st.wYear = 2025;
  change.st.wMonth = 1;
  change.st.wDay = 31;
  SendMessageW(form->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&change));
  EXPECT_EQ(elements.State(), dsEdit);
  EXPECT_EQ(DateToIsoText(elements.FieldByName(L"Fecha_Urgencia").AsDateTime()), L"2025-01-31");
}

// A small picture of known pixels, written as a BMP file.
UnicodeString WritePicture(int width, int height) {
  TBitmap bitmap;
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.ScanLine(y)[x * 3 + 2] = static_cast<std::uint8_t>(x * 10 + y);
  const UnicodeString path = TPath::GetTempPath() + L"ui-dbimage-test.bmp";
  bitmap.SaveToFile(path);
  return path;
}

TEST_F(DataAware, ImageCarriesABitmapIntoTheBlobFieldAndBack) {
  auto* image = Bound<TDBImage>(L"Imagen");
  image->SetStretch(true);
  image->SetProportional(true);
  EXPECT_TRUE(image->Picture().Empty());

  const UnicodeString path = WritePicture(8, 5);
  image->Picture().LoadFromFile(path);
  EXPECT_EQ(elements.State(), dsEdit);
  elements.Post();
  TMemoryStream file;
  file.LoadFromFile(path);
  EXPECT_EQ(elements.FieldByName(L"Imagen").AsBytes(), file.Bytes());

  elements.Next();
  EXPECT_TRUE(image->Picture().Empty());
  elements.First();
  EXPECT_EQ(image->Picture().Bitmap().Width(), 8);
  EXPECT_EQ(image->Picture().Bitmap().Height(), 5);

  // Bytes that are no picture show as none.
  elements.Edit();
  elements.FieldByName(L"Imagen").SetAsBytes({1, 2, 3});
  EXPECT_TRUE(image->Picture().Empty());
  EXPECT_TRUE(seam.messages.empty());
  DeleteFileW(path.c_str());
}

// Controls leave a value alone when it is on show already; input that is
// undone (Cancel) must still give way to the field's value, and a refresh
// that comes while controls are held back shows the new row.
TEST_F(DataAware, UndoneInputGivesWayToTheFieldAgain) {
  auto* edit = Bound<TDBEdit>(L"Descripcion");
  auto* picker = Bound<TwwDBDateTimePicker>(L"Fecha_Urgencia");
  auto* image = Bound<TDBImage>(L"Imagen");
  auto* lookup = Bound<TDBLookupComboBox>(L"Material");
  lookup->SetListSource(&materialSource);
  lookup->SetKeyField(L"ID_Material");
  lookup->SetListField(L"Descripcion_Material");
  elements.Next();  // G2: no text, a date, no picture, no material

  TypeKeys(edit->Handle(), L"Viga V2");
  Pick(lookup, form.get(), 2);
  NMDATETIMECHANGE change{};
  change.nmhdr.hwndFrom = picker->Handle();
  change.nmhdr.code = DTN_DATETIMECHANGE;
  change.dwFlags = GDT_VALID;
  change.st = {2025, 1, 0, 31, 0, 0, 0, 0};
  SendMessageW(form->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&change));
  const UnicodeString path = WritePicture(4, 3);
  image->Picture().LoadFromFile(path);
  DeleteFileW(path.c_str());
  ASSERT_EQ(elements.State(), dsEdit);

  elements.Cancel();
  EXPECT_EQ(edit->Text(), L"");
  EXPECT_EQ(lookup->ItemIndex(), -1);
  EXPECT_EQ(DateToIsoText(picker->DateTime()), L"2024-05-17");
  EXPECT_TRUE(image->Picture().Empty());

  // Reopened on the other row with the controls held back: one refresh.
  elements.DisableControls();
  elements.Close();
  elements.Open();
  EXPECT_EQ(edit->Text(), L"");
  elements.EnableControls();
  EXPECT_EQ(edit->Text(), L"Pilar P1");
  EXPECT_EQ(lookup->Text(), L"Hormigón");
  EXPECT_TRUE(picker->Empty());
}

TEST_F(DataAware, NavigatorActsUnlessBeforeActionAborts) {
  auto* navigator = new TDBNavigator(form.get());
  navigator->SetParent(form.get());
  navigator->SetDataSource(&elementSource);
  navigator->SetVisibleButtons(NavBit(nbInsert) | NavBit(nbDelete) | NavBit(nbPost) | NavBit(nbCancel));
  navigator->ConfirmDelete = false;
  std::vector<TNavigateBtn> asked;
  navigator->BeforeAction = [&](TObject*, TNavigateBtn button) {
    asked.push_back(button);
    if (button == nbDelete) throw EAbort();
  };
  EXPECT_FALSE(navigator->ButtonEnabled(nbPost));
  SendMessageW(navigator->Button(nbDelete)->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(elements.RecordCount(), 2);
  EXPECT_TRUE(seam.messages.empty());

  elements.Edit();
  EXPECT_TRUE(navigator->ButtonEnabled(nbPost));
  EXPECT_FALSE(navigator->ButtonEnabled(nbDelete));
  elements.FieldByName(L"Descripcion").SetAsString(L"cambiado");
  SendMessageW(navigator->Button(nbCancel)->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(elements.State(), dsBrowse);
  EXPECT_EQ(elements.FieldByName(L"Descripcion").AsString(), L"Pilar P1");
  EXPECT_EQ(asked, (std::vector<TNavigateBtn>{nbDelete, nbCancel}));
  EXPECT_EQ(navigator->Button(nbFirst), nullptr);

  // With its own confirmation, the answer decides.
  navigator->BeforeAction = nullptr;
  navigator->ConfirmDelete = true;
  seam.answers = {mrCancel, mrOk};
  navigator->BtnClick(nbDelete);
  EXPECT_EQ(elements.RecordCount(), 2);
  navigator->BtnClick(nbDelete);
  EXPECT_EQ(elements.RecordCount(), 1);
}

TEST_F(DataAware, ControlGridHasOnePanelPerRowAndFollowsTheRecord) {
  auto* grid = new TDBCtrlGrid(form.get());
  grid->SetParent(form.get());
  grid->SetPanelWidth(520);
  grid->SetPanelHeight(257);
  grid->SetDataSource(&elementSource);
  auto* text = new TDBText(form.get());
  text->SetParent(grid);  // lands on the record panel
  text->SetDataSource(&elementSource);
  text->SetDataField(L"Guid");
  EXPECT_EQ(text->Parent(), grid->Panel());

  grid->SetRowCount(elements.RecordCount());
  EXPECT_EQ(grid->Height(), 2 * 257);
  grid->SetRowCount(0);
  EXPECT_EQ(grid->RowCount(), 1);
  EXPECT_EQ(grid->Height(), 257);
  grid->SetRowCount(2);

  elements.Last();
  EXPECT_EQ(grid->PanelIndex(), 1);
  EXPECT_EQ(grid->Panel()->Top(), 257);
  // A click on the first panel makes the first record current.
  SendMessageW(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(elements.RecNo(), 1);
  EXPECT_EQ(grid->Panel()->Top(), 0);
  EXPECT_EQ(text->Caption(), L"G1");

  // The other record's panel is painted with its own values.
  int painted = -1;
  grid->OnPaintPanel = [&](TDBCtrlGrid*, int index) { painted = index; };
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, grid->Width(), grid->Height());
  HGDIOBJ old = SelectObject(memory, bitmap);
  SendMessageW(grid->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(painted, 1);

  // Ctrl+Delete on the grid deletes the current record at once.
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(grid->Handle(), WM_KEYDOWN, VK_DELETE, 0);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(elements.RecordCount(), 1);
  EXPECT_EQ(text->Caption(), L"G2");
}

}  // namespace

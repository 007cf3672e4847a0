// The window worked from the keyboard inside a host whose message loop
// knows nothing of the dialog manager: keys are posted to the focused
// control and the loop below only translates and dispatches, as a host's.

#include "VentanaFixture.h"
#include "rtl/Files.h"
#include "ui/ComboBox.h"
#include "ui/DBComboBox.h"
#include "ui/DBDateTimePicker.h"
#include "ui/DBEdit.h"
#include "ui/PageControl.h"

namespace {

// The host's loop: no IsDialogMessage here.
void BucleAnfitrion() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Presses key on the focused control (Shift held when asked), through the
// thread's queue.
void Pulsa(UINT key, bool mayusculas = false) {
  BYTE estado[256] = {};
  GetKeyboardState(estado);
  const BYTE antes = estado[VK_SHIFT];
  estado[VK_SHIFT] = mayusculas ? 0x80 : 0;
  SetKeyboardState(estado);
  HWND foco = GetFocus();
  PostMessageW(foco, WM_KEYDOWN, key, 1);
  PostMessageW(foco, WM_KEYUP, key, 0xC0000001);
  BucleAnfitrion();
  estado[VK_SHIFT] = antes;
  SetKeyboardState(estado);
}

// The control of the window that has the focus (a combo box's edit counts
// as its combo box).
HWND Foco() {
  HWND foco = GetFocus();
  wchar_t clase[32] = {};
  GetClassNameW(GetParent(foco), clase, 32);
  return lstrcmpiW(clase, L"ComboBox") == 0 ? GetParent(foco) : foco;
}

}  // namespace

TEST_F(VentanaTest, TabAndShiftTabWalkTheDefinitionSheetInOrder) {
  CargaIfc();
  const auto a = Elemento(L"A");
  PulsaBoton();
  Modelo().Select({a});
  BucleAnfitrion();
  TVelkaroPrincipalFormulario& v = Ventana();
  const std::vector<HWND> orden = {v.DBEdit1->Handle(),
                                   v.MaterialDBLookupComboBox->Handle(),
                                   v.FamiliaDBLookupComboBox->Handle(),
                                   v.DBLookupComboBox1->Handle(),
                                   v.wwDBDateTimePicker2->Handle(),
                                   v.DBLookupComboBox2->Handle()};
  SetFocus(orden[0]);
  ASSERT_EQ(Foco(), orden[0]);
  for (size_t i = 1; i <= orden.size(); ++i) {
    Pulsa(VK_TAB);
    EXPECT_EQ(Foco(), orden[i % orden.size()]) << "Tab number " << i;
  }
  for (size_t i = orden.size(); i-- > 0;) {
    Pulsa(VK_TAB, true);
    EXPECT_EQ(Foco(), orden[i]) << "Shift+Tab back to " << i;
  }
  // Keys the dialog manager leaves alone still reach the control once.
  SetFocus(v.DBEdit1->Handle());
  Pulsa(VK_END);
  PostMessageW(v.DBEdit1->Handle(), WM_CHAR, L'x', 1);
  BucleAnfitrion();
  EXPECT_EQ(v.DBEdit1->Text(), L"x");
  EXPECT_TRUE(seam_.Textos.empty());
}

TEST_F(VentanaTest, EnterPressesTheFocusedButton) {
  const std::wstring ifc = CargaIfc();
  const auto a = Elemento(L"A");
  const auto b = Elemento(L"B");
  PulsaBoton();
  Modelo().Select({a, b});
  BucleAnfitrion();
  TVelkaroPrincipalFormulario& v = Ventana();
  ASSERT_EQ(v.OpcionesPageControl->ActivePageIndex(), 1);
  SetFocus(v.MaterialComboBox->Handle());
  Pulsa(VK_TAB);
  EXPECT_EQ(Foco(), v.FamiliaComboBox->Handle());
  Pulsa(VK_TAB);
  ASSERT_EQ(Foco(), v.ModificarButton->Handle());
  Pulsa(VK_RETURN);
  const std::wstring db = ChangeFileExt(ifc, L".db");
  EXPECT_EQ(Consulta(db, "select count(*) from Elemento where Material = 1 and Familia = 1"), "2");
}

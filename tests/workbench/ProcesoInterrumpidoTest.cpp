// A process killed (TerminateProcess) in the middle of a write: this program
// starts itself again as the plug-in's process, stops that process halfway
// through a 2000-element "Modificar" or through the first opening's column
// additions, kills it, and checks the file: it opens, is whole, holds the
// batch entirely or not at all, and the next run completes the work.

#include "VentanaFixture.h"

#include "rtl/Files.h"
#include "ui/ComboBox.h"
#include "ui/StringGrid.h"

namespace {

constexpr int kElementos = 2000;
const wchar_t kRolVariable[] = L"VELKARO_HIJO";
const wchar_t kCarpetaVariable[] = L"VELKARO_HIJO_CARPETA";
const wchar_t kEventoVariable[] = L"VELKARO_HIJO_EVENTO";

std::wstring Variable(const wchar_t* name) {
  wchar_t buffer[1024];
  const DWORD size = GetEnvironmentVariableW(name, buffer, 1024);
  return size && size < 1024 ? std::wstring(buffer, size) : std::wstring();
}

std::wstring Guid(int i) { return L"ELEM-" + std::to_wstring(i); }

// Halfway point of the child: the statement that starts with prefix has
// run n times. The child then tells the parent and waits to be killed.
struct PuntoDeParada {
  std::string Prefijo;
  int Veces = 0;
  HANDLE Evento = nullptr;
};
PuntoDeParada punto;

int AlEjecutar(unsigned, void*, void* statement, void*) {
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  if (sql && std::string(sql).rfind(punto.Prefijo, 0) == 0 && --punto.Veces == 0) {
    SetEvent(punto.Evento);
    Sleep(INFINITE);
  }
  return 0;
}

int VigilaConexion(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, AlEjecutar, nullptr);
  return SQLITE_OK;
}

// Opens path read-write (so that a hot journal is rolled back) and reads
// one text cell.
std::string ConsultaEscribiendo(const std::wstring& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string result = "<no abre>";
  if (sqlite3_open_v2(UnicodeToUtf8(path).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    result = "<error: ";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      result = text ? reinterpret_cast<const char*>(text) : "(null)";
    } else {
      result += sqlite3_errmsg(db) + std::string(">");
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return result;
}

class ProcesoInterrumpido : public VentanaTest {
 protected:
  std::wstring Ifc() const { return carpeta_ / L"modelo.ifc"; }
  std::wstring Db() const { return carpeta_ / L"modelo.db"; }

  // The model of both processes: the IFC file in folder and kElementos
  // elements.
  void PreparaModelo(const std::wstring& carpeta) {
    WriteFileBytes(carpeta + L"\\modelo.ifc", "ISO-10303-21;\nEND-ISO-10303-21;\n");
    Modelo().AddLoadedFile(carpeta + L"\\modelo.ifc");
    for (int i = 0; i < kElementos; ++i) ids_.push_back(Elemento(Guid(i)));
  }
  void Modificar() {
    Modelo().Select(ids_);
    ASSERT_EQ(Ventana().RejillaGUID->RowCount(), kElementos + 1);
    Ventana().MaterialComboBox->SetItemIndex(3);  // id 4
    Ventana().FamiliaComboBox->SetItemIndex(5);   // id 6
    Ventana().ModificarButtonClick(Ventana().ModificarButton);
  }

  // Runs this program as the child with role, waits until it reports its
  // halfway point, then kills it.
  void MataHijoAMitad(const std::wstring& rol) {
    const std::wstring evento = L"velkaro-hijo-" + std::to_wstring(GetCurrentProcessId());
    HANDLE listo = CreateEventW(nullptr, TRUE, FALSE, evento.c_str());
    ASSERT_TRUE(listo);
    SetEnvironmentVariableW(kRolVariable, rol.c_str());
    SetEnvironmentVariableW(kCarpetaVariable, carpeta_.Path().c_str());
    SetEnvironmentVariableW(kEventoVariable, evento.c_str());
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring linea = L"\"" + std::wstring(exe) +
                         L"\" --gtest_filter=ProcesoInterrumpido.DISABLED_Hijo --gtest_also_run_disabled_tests";
    STARTUPINFOW inicio{};
    inicio.cb = sizeof(inicio);
    PROCESS_INFORMATION hijo{};
    const BOOL creado =
        CreateProcessW(exe, linea.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &inicio, &hijo);
    SetEnvironmentVariableW(kRolVariable, nullptr);
    ASSERT_TRUE(creado) << GetLastError();
    HANDLE espera[] = {listo, hijo.hProcess};
    const DWORD senal = WaitForMultipleObjects(2, espera, FALSE, 120000);
    EXPECT_EQ(senal, WAIT_OBJECT_0) << "the child did not reach its halfway point";
    TerminateProcess(hijo.hProcess, 99);
    WaitForSingleObject(hijo.hProcess, 30000);
    DWORD salida = 0;
    GetExitCodeProcess(hijo.hProcess, &salida);
    EXPECT_EQ(salida, 99u);
    CloseHandle(hijo.hThread);
    CloseHandle(hijo.hProcess);
    CloseHandle(listo);
  }

  std::vector<devhost::ObjectId> ids_;
};

}  // namespace

// The plug-in's process, started by the tests below; never run on its own.
TEST_F(ProcesoInterrumpido, DISABLED_Hijo) {
  const std::wstring rol = Variable(kRolVariable);
  if (rol.empty()) GTEST_SKIP() << "started by the tests of this file only";
  punto.Evento = OpenEventW(EVENT_MODIFY_STATE, FALSE, Variable(kEventoVariable).c_str());
  ASSERT_TRUE(punto.Evento);
  PreparaModelo(Variable(kCarpetaVariable));
  PulsaBoton();
  if (rol == L"apertura") {
    punto = {"ALTER TABLE", 50, punto.Evento};
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(VigilaConexion));
    Modelo().Select({ids_[0]});
  } else {
    Modelo().Select({ids_[0]});
    punto = {"update elemento", kElementos / 2, punto.Evento};
    sqlite3_trace_v2(Ventana().ConexionDB.CheckedHandle(), SQLITE_TRACE_STMT, AlEjecutar, nullptr);
    Modificar();
  }
  ADD_FAILURE() << "the child was not stopped halfway";
}

TEST_F(ProcesoInterrumpido, KilledInTheMiddleOfModificarKeepsNoneOfTheBatch) {
  MataHijoAMitad(L"modificar");
  EXPECT_EQ(ConsultaEscribiendo(Db(), "PRAGMA integrity_check"), "ok");
  // Only the row of the single selection before the press; no family set.
  EXPECT_EQ(ConsultaEscribiendo(Db(), "select count(*) || '/' || count(Familia) from Elemento"), "1/0");

  PreparaModelo(carpeta_.Path());
  PulsaBoton();
  Modificar();
  EXPECT_TRUE(seam_.Textos.empty());
  EXPECT_EQ(ConsultaEscribiendo(Db(), "select count(*) || '/' || sum(Material = 4 and Familia = 6) from Elemento"),
            "2000/2000");
}

TEST_F(ProcesoInterrumpido, KilledInTheMiddleOfTheColumnAdditionsLeavesTheTemplateAndTheNextRunCompletes) {
  MataHijoAMitad(L"apertura");
  EXPECT_EQ(ConsultaEscribiendo(Db(), "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(ConsultaEscribiendo(Db(), "select count(*) from pragma_table_info('Elemento')"), "316");

  PreparaModelo(carpeta_.Path());
  PulsaBoton();
  Modelo().Select({ids_[0]});
  EXPECT_TRUE(seam_.Textos.empty());
  EXPECT_EQ(ConsultaEscribiendo(Db(), "select count(*) from pragma_table_info('Elemento')"), "431");
  EXPECT_EQ(ConsultaEscribiendo(Db(), "select Guid from Elemento"), "ELEM-0");
}

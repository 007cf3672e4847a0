// The inspection database of the window: placed next to the last loaded
// IFC file, created from the template resource, migrated (missing columns
// added), and the element's row found or created.

#include <windows.h>

#include "data/DataErrors.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Streams.h"
#include "ui/Application.h"
#include "workbench/VelkaroPrincipal.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// The path of the last entry of the host's list of loaded IFC files, or "".
UnicodeString UltimoFicheroIfc(void* plugin) {
  UnicodeString ifc;
  const std::int32_t count = get_loaded_ifc_files_count(plugin);
  for (std::int32_t i = 0; i < count; ++i) {
    const wchar_t* name = get_loaded_ifc_filename(plugin, i);
    ifc = name ? name : L"";
  }
  return ifc;
}

void PostaSiEdita(TDataSet& tabla) {
  if (tabla.State() == dsEdit) tabla.Post();
}

// Writes the template resource into the file at path (made empty by the
// caller) and flushes it to the disk before the file is closed, so that a
// rename that follows never points at data still in the cache. Raises
// Exception when the file cannot be written.
void EscribePlantilla(const UnicodeString& path) {
  TResourceStream plantilla(reinterpret_cast<HINSTANCE>(&__ImageBase), L"BASE_DATOS", RT_RCDATA);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw Exception(L"No se puede crear el fichero \"" + path + L"\". " + SysErrorMessage(GetLastError()));
  const std::uint8_t* data = plantilla.Memory();
  std::int64_t rest = plantilla.Size();
  bool ok = true;
  while (ok && rest > 0) {
    const DWORD chunk = static_cast<DWORD>(rest < (1 << 20) ? rest : (1 << 20));
    DWORD written = 0;
    ok = WriteFile(file, data, chunk, &written, nullptr) && written == chunk;
    data += chunk;
    rest -= chunk;
  }
  ok = ok && FlushFileBuffers(file);
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (!ok) throw Exception(L"No se puede escribir el fichero \"" + path + L"\". " + SysErrorMessage(error));
}

// Writes the template database to path. The copy goes to a scratch file of
// a new, unique name in the same folder first (no file of the user's is
// ever taken for it) and is renamed into place, so that a failed copy never
// leaves a half-written database behind.
void CreaDesdePlantilla(const UnicodeString& path) {
  UnicodeString carpeta = ExtractFilePath(path);
  if (carpeta.empty()) carpeta = L".";
  wchar_t nombre[MAX_PATH];
  // Creates an empty file of that unique name: from now on it is ours.
  if (!GetTempFileNameW(carpeta.c_str(), L"~vk", 0, nombre))
    throw Exception(L"No se puede crear la base de datos \"" + path + L"\". " + SysErrorMessage(GetLastError()));
  const UnicodeString scratch = nombre;
  try {
    EscribePlantilla(scratch);
  } catch (...) {
    DeleteFileW(scratch.c_str());
    throw;
  }
  if (!MoveFileExW(scratch.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(scratch.c_str());
    // Someone else made the file meanwhile: that one is opened.
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
      throw Exception(L"No se puede crear la base de datos \"" + path + L"\". " + SysErrorMessage(error));
  }
}

}  // namespace

bool TVelkaroPrincipalFormulario::ActivaBaseDatos() {
  const UnicodeString ifc = UltimoFicheroIfc(ContextoPlugin);
  const UnicodeString database = ifc.empty() ? UnicodeString() : ChangeFileExt(ifc, L".db");

  bool result = false;
  if (ConexionDB.Connected()) {
    if (!ifc.empty() && ConexionDB.Database() == database) return true;
    // Each row on its own: one that cannot be posted is reported and the
    // others are still saved, and the switch goes on.
    PostaCadaUna();
    ConexionDB.Disconnect();
  }
  if (ifc.empty()) return result;
  if (ConexionDB.Connected()) return true;
  if (descargada_) throw EAbort();

  if (!FileExists(database)) CreaDesdePlantilla(database);
  ConexionDB.Close();
  ConexionDB.SetDatabase(database);
  ConexionDB.Open();

  // One transaction for the whole migration: a column added per commit
  // would cost a disk flush each. When the columns cannot be read, any
  // column cannot be added, or the commit fails, nothing of the migration
  // stays: the file is as it was, the connection is closed and the panels
  // are gone, so that no control is bound to a missing column and the next
  // selection tries again.
  try {
    ExtraeNombreColumnas();
    ConexionDB.StartTransaction();
    CompruebaExistencia(L"Tipo_Urgencia", L"INTEGER");
    CompruebaExistencia(L"Fecha_Urgencia", L"TEXT");
    CompruebaExistencia(L"Coste_Subsanacion", L"REAL");
    CargaRejillas();
    ConexionDB.Commit();
  } catch (const EAbort&) {
    AbandonaApertura();
    throw;
  } catch (const std::exception& error) {
    const UnicodeString motivo = ExceptionMessage(error);
    AbandonaApertura();
    throw Exception(L"No se ha podido preparar la base de datos " + database + L". No se ha cambiado nada en ella; "
                    L"se intentará de nuevo en la próxima selección.\n" + motivo);
  }
  return true;
}

void TVelkaroPrincipalFormulario::AbandonaApertura() {
  DeshazTransaccion(ConexionDB);
  ConexionDB.Disconnect();
  try {
    CargaRejillas();  // disconnected: every item panel goes
  } catch (...) {
    Application->HandleException(this);
  }
}

void TVelkaroPrincipalFormulario::ExtraeNombreColumnas() {
  ConsultaUniQuery.SetSQL(L"PRAGMA table_info(Elemento)");
  ConsultaUniQuery.Open();
  NombresColumnas->Clear();
  for (ConsultaUniQuery.First(); !ConsultaUniQuery.Eof(); ConsultaUniQuery.Next())
    NombresColumnas->Add(LowerCase(ConsultaUniQuery.FieldByName(L"name").AsString()));
}

void TVelkaroPrincipalFormulario::CompruebaExistencia(const UnicodeString& columna, const UnicodeString& tipo) {
  const UnicodeString buscada = LowerCase(columna);
  for (const UnicodeString& nombre : *NombresColumnas)
    if (LowerCase(nombre) == buscada) return;
  // A failure raises: it ends the opening's migration (ActivaBaseDatos).
  ConsultaUniQuery.SetSQL(L"ALTER TABLE Elemento ADD COLUMN " + columna + L" " + tipo + L" default null");
  ConsultaUniQuery.ExecSQL();
}

bool TVelkaroPrincipalFormulario::CompruebaExisteElemento_Crea(TGUIDName elemento, int& id) {
  if (!ActivaBaseDatos()) return false;
  PostaSiEdita(PatologiasTabla);
  PostaSiEdita(FisuracionTabla);
  PostaSiEdita(ElementoTabla);

  id = -1;
  for (bool insertado = false;; insertado = true) {
    ConsultaUniQuery.SetSQL(L"SELECT Elemento.ID_Elemento FROM Elemento WHERE Elemento.Guid = ?", {elemento.GUID});
    ConsultaUniQuery.Open();
    if (!ConsultaUniQuery.IsEmpty()) {
      id = ConsultaUniQuery.FieldByName(L"ID_Elemento").AsInteger();
      return true;
    }
    // One insert at most: a row that is still not found after it (a
    // trigger or a type mismatch in the file) is an error, not a loop.
    if (insertado)
      throw Exception(L"El elemento " + elemento.GUID + L" se ha insertado pero no se encuentra");
    ConsultaUniQuery.SetSQL(L"insert into Elemento(GUID,Name,Tag, Material) Values (?,?,?,1)",
                            {elemento.GUID, elemento.Name, elemento.Tag});
    ConsultaUniQuery.ExecSQL();
  }
}

int TVelkaroPrincipalFormulario::Get_Last_ID() {
  ConsultaUniQuery.SetSQL(L"select last_insert_rowid() as ID");
  ConsultaUniQuery.Open();
  return ConsultaUniQuery.IsEmpty() ? 0 : ConsultaUniQuery.FieldByName(L"ID").AsInteger();
}

void TVelkaroPrincipalFormulario::PostaPendientes() {
  PostaSiEdita(ElementoTabla);
  PostaSiEdita(PatologiasTabla);
  PostaSiEdita(FisuracionTabla);
}

void TVelkaroPrincipalFormulario::PostaCadaUna() {
  for (TUniTable* tabla : {&ElementoTabla, &PatologiasTabla, &FisuracionTabla}) {
    try {
      PostaSiEdita(*tabla);
    } catch (...) {
      Application->HandleException(this);
    }
  }
}

void TVelkaroPrincipalFormulario::Descarga() {
  DeshazTransaccion(ConexionDB);
  PostaCadaUna();
  descargada_ = true;
  ConexionDB.Disconnect();
}

void DeshazTransaccion(TUniConnection& conexion) {
  if (!conexion.InTransaction()) return;
  try {
    conexion.Rollback();
  } catch (...) {
  }
  if (conexion.InTransaction()) conexion.Disconnect();
}

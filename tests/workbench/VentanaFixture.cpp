#include "VentanaFixture.h"

#include <algorithm>

#include "rtl/Exceptions.h"

namespace {
int kPlugin = 0;  // its address is the plug-in handle
}

void VentanaTest::SetUp() {
  Modelo().Reset();
  temp_ = std::make_unique<TempFolderOverride>(carpeta_.MakeFolder(L"temp"));
  SetModalSeam(&seam_);
  on_plugin_load(&kPlugin, nullptr, nullptr);
}

void VentanaTest::TearDown() {
  on_plugin_unload();
  SetModalSeam(nullptr);
  Modelo().Reset();
  seam_.CompruebaCajas();
}

void SeamRecorder::CompruebaCajas() const {
  for (const std::wstring& texto : mostradas_) {
    const bool esperada = std::any_of(esperadas_.begin(), esperadas_.end(),
                                      [&](const auto& espera) { return espera.Matches(texto); });
    if (!esperada) ADD_FAILURE() << "a message box the test did not expect: " << UnicodeToUtf8(texto);
  }
}

devhost::ObjectId VentanaTest::Elemento(const std::wstring& guid, const std::wstring& name, const std::wstring& tag) {
  devhost::ModelObject object;
  object.Kind = devhost::kKindElement;
  object.EntityType = "IfcColumn";
  object.Sets.push_back(devhost::IdentitySet(guid, name, tag));
  return Modelo().AddObject(std::move(object));
}

std::wstring VentanaTest::CargaIfc(const std::wstring& name) {
  const std::wstring path = carpeta_ / name;
  WriteFileBytes(path, "ISO-10303-21;\nEND-ISO-10303-21;\n");
  Modelo().AddLoadedFile(path);
  return path;
}

void VentanaTest::PulsaBoton() {
  ASSERT_FALSE(Modelo().Buttons().empty());
  ASSERT_TRUE(Modelo().Click(Modelo().Buttons().front().Id));
  ASSERT_TRUE(VelkaroPrincipalFormulario);
}

std::string VentanaTest::Consulta(const std::wstring& database, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(UnicodeToUtf8(database).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      result = text ? reinterpret_cast<const char*>(text) : "(null)";
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return result;
}

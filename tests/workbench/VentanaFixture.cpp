/*
 * Gives each window test a fresh plug-in. SetUp empties the host model, points the temp folder at
 * a scratch subfolder, installs the recording seam and then loads the plug-in, so the plug-in only
 * ever sees that state. TearDown undoes these steps in reverse order and checks the seam last,
 * once nothing more can be shown. The helpers add elements, write and load an IFC file, click the
 * ribbon button and query the database.
 */
#include "VentanaFixture.h"

#include <algorithm>

#include "SqlPeek.h"
#include "rtl/Exceptions.h"

namespace {
// Only the address matters, so any static object serves.
int kPlugin = 0;  // its address is the plug-in handle
}

void VentanaTest::SetUp() {
  Modelo().Reset();
  temp_ = std::make_unique<TempFolderOverride>(carpeta_.MakeFolder(L"temp"));
  SetModalSeam(&seam_);
  on_plugin_load(&kPlugin, nullptr, nullptr);
}

// The plug-in is unloaded while the seam is still installed, so boxes it shows on unload are still
// recorded and checked.
void VentanaTest::TearDown() {
  on_plugin_unload();
  SetModalSeam(nullptr);
  Modelo().Reset();
  seam_.Comprueba();
}

void SeamRecorder::Comprueba() const {
  for (const std::wstring& texto : mostradas_) {
    const bool esperada = std::any_of(esperadas_.begin(), esperadas_.end(),
                                      [&](const auto& espera) { return espera.Matches(texto); });
    if (!esperada) ADD_FAILURE() << "a message box the test did not expect: " << UnicodeToUtf8(texto);
  }
  for (const Dialogo& dialogo : sinRespuesta_)
    ADD_FAILURE() << "a file dialog the test did not expect: " << (dialogo.Guardar ? "save" : "open")
                  << ", filter \"" << UnicodeToUtf8(dialogo.Peticion.Filter) << "\"";
  for (const std::wstring& fichero : Ficheros)
    ADD_FAILURE() << "a file dialog the test expected did not come; its answer: \"" << UnicodeToUtf8(fichero) << "\"";
}

// Every dialog is recorded first. With no scripted answer left, the dialog is kept for Comprueba
// to report and is cancelled.
bool SeamRecorder::Responde(bool guardar, TOpenFileRequest& request) {
  Dialogos.push_back({guardar, request});
  if (Ficheros.empty()) {
    sinRespuesta_.push_back(Dialogos.back());
    return false;
  }
  const std::wstring fichero = Ficheros.front();
  Ficheros.pop_front();
  // An empty answer is used up and cancels the dialog without any failure.
  if (fichero.empty()) return false;
  request.FileName = fichero;
  return true;
}

devhost::ObjectId VentanaTest::Elemento(const std::wstring& guid, const std::wstring& name, const std::wstring& tag) {
  devhost::ModelObject object;
  object.Kind = devhost::kKindElement;
  object.EntityType = "IfcColumn";
  object.Sets.push_back(devhost::IdentitySet(guid, name, tag));
  return Modelo().AddObject(std::move(object));
}

// The file holds only the opening and closing lines of the exchange structure, which is enough for
// the host to list it as loaded.
std::wstring VentanaTest::CargaIfc(const std::wstring& name) {
  const std::wstring path = carpeta_ / name;
  WriteFileBytes(path, "ISO-10303-21;\nEND-ISO-10303-21;\n");
  Modelo().AddLoadedFile(path);
  return path;
}

// ASSERT_* in a void helper only leaves the helper, so a caller goes on even when the window was
// not created.
void VentanaTest::PulsaBoton() {
  ASSERT_FALSE(Modelo().Buttons().empty());
  ASSERT_TRUE(Modelo().Click(Modelo().Buttons().front().Id));
  ASSERT_TRUE(VelkaroPrincipalFormulario);
}

std::string VentanaTest::Consulta(const std::wstring& database, const std::string& sql) {
  return ConsultaSql(database, sql);
}

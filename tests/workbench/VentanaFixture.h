#pragma once
// The plug-in driven in-process: this test program is the host (it exports
// the host API through the host model), the plug-in's code is linked in,
// and every message box and file dialog goes to a scripted modal seam.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "devhost/model/HostModel.h"
#include "host/PluginExports.h"
#include "host/PluginGlobals.h"
#include "sqlite3.h"
#include "ui/Dialogs.h"
#include "workbench/VelkaroPrincipal.h"

// Records every box and every file dialog and answers them from a script.
//
// Boxes are answered from Respuestas (mrOk when it runs out). A box the
// test did not expect fails the test at its end (VentanaTest's TearDown; a
// fixture of its own calls Comprueba in its TearDown). A test that expects
// boxes says which, before or after they come; each declaration lets any
// number of boxes through:
//
//   seam_.Espera(L"\u00bfSeguro que quiere borrar esta imagen?");  // the exact text
//   seam_.Espera(testing::HasSubstr(L"database is locked"));      // a gMock matcher of the text
//
// Textos lists the boxes since the test began or since the test last
// cleared it, for the test's own checks; the end check sees every box.
//
// An open or save dialog takes the next answer of Ficheros (a path chooses
// that file, "" cancels): a test declares each dialog it expects by
// scripting its answer. A dialog that finds no answer left was not
// declared: it is cancelled and fails the test at its end, as does an
// answer that no dialog took. Dialogos lists every dialog shown.
class SeamRecorder : public TModalSeam {
 public:
  struct Dialogo {
    bool Guardar;  // a save dialog (else an open dialog)
    TOpenFileRequest Peticion;
  };

  int ShowMessageBox(const TMessageRequest& request) override {
    Textos.push_back(request.Text);
    mostradas_.push_back(request.Text);
    if (Respuestas.empty()) return mrOk;
    const int answer = Respuestas.front();
    Respuestas.pop_front();
    return answer;
  }
  bool OpenFile(TOpenFileRequest& request) override { return Responde(false, request); }
  bool SaveFile(TSaveFileRequest& request) override { return Responde(true, request); }
  void Espera(const std::wstring& texto) { esperadas_.push_back(testing::Eq(texto)); }
  void Espera(testing::Matcher<const std::wstring&> texto) { esperadas_.push_back(std::move(texto)); }
  // Fails the running test once for every box shown that no Espera
  // matches, every dialog that found no answer and every answer left.
  void Comprueba() const;

  std::vector<std::wstring> Textos;
  std::deque<int> Respuestas;
  std::deque<std::wstring> Ficheros;
  std::vector<Dialogo> Dialogos;

 private:
  bool Responde(bool guardar, TOpenFileRequest& request);

  std::vector<std::wstring> mostradas_;
  std::vector<testing::Matcher<const std::wstring&>> esperadas_;
  std::vector<Dialogo> sinRespuesta_;
};

class VentanaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  devhost::HostModel& Modelo() { return devhost::TheHostModel(); }
  // Adds an element of kind 5 with GUID, name and Tag in one set.
  devhost::ObjectId Elemento(const std::wstring& guid, const std::wstring& name = L"",
                             const std::wstring& tag = L"");
  // The IFC file "modelo.ifc" in the scratch folder, loaded in the host.
  std::wstring CargaIfc(const std::wstring& name = L"modelo.ifc");
  // Clicks the plug-in's ribbon button (creates and shows the window).
  void PulsaBoton();
  TVelkaroPrincipalFormulario& Ventana() { return *VelkaroPrincipalFormulario; }
  // Opens the database file read-only with raw SQLite and runs one query
  // returning one text cell.
  std::string Consulta(const std::wstring& database, const std::string& sql);

  ScratchFolder carpeta_;
  std::unique_ptr<TempFolderOverride> temp_;
  SeamRecorder seam_;
};

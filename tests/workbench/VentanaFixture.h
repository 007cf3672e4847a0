#pragma once
// The plug-in driven in-process: this test program is the host (it exports
// the host API through the host model), the plug-in's code is linked in,
// and every message box goes to a scripted modal seam.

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

// Records every box and answers from a script (mrOk when it runs out).
class SeamRecorder : public TModalSeam {
 public:
  int ShowMessageBox(const TMessageRequest& request) override {
    Textos.push_back(request.Text);
    if (Respuestas.empty()) return mrOk;
    const int answer = Respuestas.front();
    Respuestas.pop_front();
    return answer;
  }
  bool OpenFile(TOpenFileRequest& request) override {
    if (Ficheros.empty()) return false;
    request.FileName = Ficheros.front();
    Ficheros.pop_front();
    return true;
  }
  std::vector<std::wstring> Textos;
  std::deque<int> Respuestas;
  std::deque<std::wstring> Ficheros;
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

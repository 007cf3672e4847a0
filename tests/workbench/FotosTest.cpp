// The photograph handlers and the detail rows, with a scripted camera in
// place of the camera library: which picture is stored, under which name,
// in which row; what is refused; what a deletion removes.

#include "VentanaFixture.h"

#include <cstdint>
#include <deque>
#include <functional>

#include "rtl/Exceptions.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/DBCtrlGrid.h"
#include "ui/DBNavigator.h"
#include "ui/DBImage.h"
#include "workbench/CamaraFoto.h"
#include "workbench/FicherosFoto.h"
#include "workbench/FotoPaneles.h"

namespace {

// A 24-bit BMP file of width x height whose pixels all have one colour.
std::string Bmp(int width, int height, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  const int stride = (width * 3 + 3) & ~3;
  const std::uint32_t pixels = static_cast<std::uint32_t>(stride * height);
  std::string bytes;
  const auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bytes += "BM";
  put(54 + pixels, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(width), 4);
  put(static_cast<std::uint32_t>(height), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(pixels, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) row += {static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red)};
    row.resize(static_cast<size_t>(stride), '\0');
    bytes += row;
  }
  return bytes;
}

// Plays the camera: records each call and writes the next scripted picture
// (or none) at the file it is given.
class CamaraGuionada : public TCamara {
 public:
  void Muestra(const UnicodeString& fichero, HMODULE&) override {
    Llamadas.push_back(fichero);
    ExistiaAntes.push_back(FileExistsW(fichero));
    if (AlAbrir) AlAbrir();
    if (Fotos.empty()) return;
    if (!Fotos.front().empty()) WriteFileBytes(fichero, Fotos.front());
    Fotos.pop_front();
  }
  std::vector<std::wstring> Llamadas;
  std::vector<bool> ExistiaAntes;  // the file was there when the camera opened
  std::deque<std::string> Fotos;   // "" = the user saved nothing
  std::function<void()> AlAbrir;   // what happens while the window is open
};

std::string Utf8(const std::wstring& text) { return UnicodeToUtf8(text); }

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (const unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

class FotosTest : public VentanaTest {
 protected:
  void SetUp() override {
    VentanaTest::SetUp();
    SetCamara(&camara_);
    base_ = CargaIfc();
    datos_ = ChangeExt(base_, L".db");
  }
  void TearDown() override {
    SetCamara(nullptr);
    VentanaTest::TearDown();
    for (const std::wstring& guid : guids_) RemoveFolderAndFiles(L"c:\\Velkaro\\" + guid);
  }
  static std::wstring ChangeExt(const std::wstring& path, const std::wstring& ext) {
    return path.substr(0, path.rfind(L'.')) + ext;
  }
  // Shows a fresh element (material 1, family 1) whose folder is empty.
  void Muestra(const std::wstring& guid) {
    if (!VelkaroPrincipalFormulario) PulsaBoton();
    guids_.push_back(guid);
    if (MotivoNombreNoValido(guid).empty()) RemoveFolderAndFiles(L"c:\\Velkaro\\" + guid);
    Modelo().Select({Elemento(guid)});
    ASSERT_EQ(Ventana().GuidActual, guid);
    Ventana().ElementoTabla.FieldByName(L"Familia").SetAsInteger(1);
  }
  std::wstring Scratch() const { return DaNombreFicheroImagen(); }
  std::string Sql(const std::string& sql) { return Consulta(datos_, sql); }
  // Runs SQL on the database with a connection of its own.
  void Ejecuta(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Utf8(datos_).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  void Inserta(TDBNavigator* navegador) {
    try {
      Ventana().AnalisisGenericoDBNavigatorBeforeAction(navegador, nbInsert);
    } catch (const EAbort&) {
    }
  }
  void Borra(TDBNavigator* navegador) {
    try {
      Ventana().AnalisisGenericoDBNavigatorBeforeAction(navegador, nbDelete);
    } catch (const EAbort&) {
    }
  }
  TButton* BotonDe(const TFotoPanel& entrada) {
    return dynamic_cast<TButton*>(Ventana().FindComponent(entrada.NombreBoton));
  }
  // The first photo entry (image control) of the registry with apartado.
  const TFotoPanel* EntradaFoto(int apartado) {
    for (int i = 0; i < Ventana().FotoPaneles->Cuenta(); ++i) {
      const TFotoPanel& entrada = Ventana().FotoPaneles->Entrada(i);
      if (entrada.Apartado == apartado && dynamic_cast<TDBImage*>(entrada.Control)) return &entrada;
    }
    return nullptr;
  }

  CamaraGuionada camara_;
  std::wstring base_, datos_;
  std::vector<std::wstring> guids_;
  const std::string fotoA_ = Bmp(4, 3, 10, 20, 30);
  const std::string fotoB_ = Bmp(5, 2, 200, 100, 50);
};

TEST_F(FotosTest, TheElementPhotographGoesIntoItsControlItsFileAndItsNameColumn) {
  Muestra(L"0Kx3$Ab_cdEFgh12345678");
  camara_.Fotos = {fotoA_};
  Ventana().FotoElementoButtonClick(Ventana().FotoElementoButton);

  const std::wstring fichero = L"c:\\Velkaro\\0Kx3$Ab_cdEFgh12345678\\0Kx3$Ab_cdEFgh12345678-GENERICO-0.bmp";
  ASSERT_EQ(camara_.Llamadas, std::vector<std::wstring>{Scratch()});
  EXPECT_FALSE(camara_.ExistiaAntes[0]);
  EXPECT_EQ(ReadFileBytes(fichero), fotoA_);
  EXPECT_EQ(Ventana().AnalisisGenericoDBImage->Picture().Bitmap().Width(), 4);
  EXPECT_EQ(Ventana().AnalisisGenericoDBImage->Picture().Bitmap().Height(), 3);
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Elemento_Estructural_ImagenNombre").AsString(), fichero);
  Ventana().ElementoTabla.Post();
  EXPECT_EQ(Sql("select Elemento_Estructural_ImagenNombre from Elemento where GUID='0Kx3$Ab_cdEFgh12345678'"),
            Utf8(fichero));
  EXPECT_EQ(Sql("select length(Elemento_Estructural_Imagen) > 0 from Elemento where GUID='0Kx3$Ab_cdEFgh12345678'"),
            "1");
  EXPECT_TRUE(seam_.Textos.empty());
}

// The host selects another element while the camera window is open: the
// picture is stored for the element it was taken for, and the other
// element comes on show once the photograph is done.
TEST_F(FotosTest, ASelectionWhileTheCameraIsOpenWaitsUntilThePictureIsStored) {
  Muestra(L"CamaraA");
  guids_.push_back(L"CamaraB");
  const devhost::ObjectId b = Elemento(L"CamaraB");
  bool abierta = true;
  camara_.AlAbrir = [&] {
    abierta = IsWindowEnabled(Ventana().Handle()) != FALSE;
    Modelo().Select({b});
  };
  camara_.Fotos = {fotoA_};
  Ventana().FotoElementoButtonClick(Ventana().FotoElementoButton);

  EXPECT_FALSE(abierta) << "the main window took input while the camera was open";
  const std::wstring fichero = L"c:\\Velkaro\\CamaraA\\CamaraA-GENERICO-0.bmp";
  EXPECT_EQ(ReadFileBytes(fichero), fotoA_);
  EXPECT_FALSE(FileExistsW(L"c:\\Velkaro\\CamaraB"));
  EXPECT_EQ(Ventana().GuidActual, L"CamaraA");
  Application->ProcessMessages();
  EXPECT_EQ(Ventana().GuidActual, L"CamaraB");
  EXPECT_EQ(Sql("select Elemento_Estructural_ImagenNombre from Elemento where GUID='CamaraA'"), Utf8(fichero));
  EXPECT_TRUE(seam_.Textos.empty());
}

TEST_F(FotosTest, AnItemPhotographIsNamedAfterItsSection) {
  const struct {
    int apartado;
    const wchar_t* palabra;
  } casos[] = {{0, L"OTROS"}, {4, L"ENSAYOSOTROTIPO"}, {5, L"OBSERVARDETALLE"}};
  Muestra(L"ItemG");
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.apartado);
    const TFotoPanel* entrada = EntradaFoto(caso.apartado);
    ASSERT_TRUE(entrada);
    auto* imagen = dynamic_cast<TDBImage*>(entrada->Control);
    camara_.Fotos = {fotoB_};
    Ventana().FotoElementoButtonClick(BotonDe(*entrada));
    const std::wstring fichero = L"c:\\Velkaro\\ItemG\\ItemG-" + std::wstring(caso.palabra) + L"-0.bmp";
    EXPECT_EQ(ReadFileBytes(fichero), fotoB_);
    EXPECT_EQ(imagen->Picture().Bitmap().Width(), 5);
    EXPECT_EQ(Ventana().ElementoTabla.FieldByName(imagen->DataField() + L"Nombre").AsString(), fichero);
  }
}

// The picture of an earlier photograph is still in the scratch file: a
// camera that saves nothing must store nothing, whatever asked for it.
TEST_F(FotosTest, AStaleScratchPictureIsNeverStored) {
  const struct {
    const char* fuente;
    std::function<void(TVelkaroPrincipalFormulario&)> pulsa;
  } casos[] = {
      {"element photograph", [](auto& v) { v.FotoElementoButtonClick(v.FotoElementoButton); }},
      {"pathology row", [this](auto& v) { Inserta(v.AnalisisGenericoDBNavigator); }},
      {"crack witness", [this](auto& v) { Inserta(v.EnsayosGeometricosDBNavigator); }},
  };
  Muestra(L"Viejo");
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.fuente);
    WriteFileBytes(Scratch(), fotoA_);
    camara_.Llamadas.clear();
    camara_.ExistiaAntes.clear();
    camara_.Fotos = {""};
    caso.pulsa(Ventana());
    ASSERT_EQ(camara_.Llamadas.size(), 1u);
    EXPECT_FALSE(camara_.ExistiaAntes[0]) << "deleted before the camera opens";
  }
  EXPECT_TRUE(FilesInFolder(L"c:\\Velkaro\\Viejo").empty());
  EXPECT_TRUE(Ventana().AnalisisGenericoDBImage->Picture().Empty());
  EXPECT_TRUE(Ventana().ElementoTabla.FieldByName(L"Elemento_Estructural_ImagenNombre").IsNull());
  EXPECT_EQ(Sql("select count(*) from Imagen where GUID='Viejo'"), "0");
  EXPECT_EQ(Sql("select count(*) from Fisuracion where GUID='Viejo'"), "0");
  EXPECT_TRUE(seam_.Textos.empty());
}

TEST_F(FotosTest, AScratchPictureThatCannotBeDeletedStopsBeforeTheCamera) {
  Muestra(L"Bloqueado");
  WriteFileBytes(Scratch(), fotoA_);
  HANDLE abierto = CreateFileW(Scratch().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(abierto, INVALID_HANDLE_VALUE);
  camara_.Fotos = {fotoB_};
  Ventana().FotoElementoButtonClick(Ventana().FotoElementoButton);
  Inserta(Ventana().AnalisisGenericoDBNavigator);
  CloseHandle(abierto);

  EXPECT_TRUE(camara_.Llamadas.empty());
  ASSERT_EQ(seam_.Textos.size(), 2u);
  EXPECT_EQ(seam_.Textos[0], L"No puedo borrar la imagen anterior \"" + Scratch() + L"\": no se toma la foto");
  EXPECT_TRUE(FilesInFolder(L"c:\\Velkaro\\Bloqueado").empty());
  EXPECT_TRUE(Ventana().AnalisisGenericoDBImage->Picture().Empty());
  EXPECT_EQ(Sql("select count(*) from Imagen where GUID='Bloqueado'"), "0");
}

TEST(NombreCarpeta, OnlyOneSafeFileNameComponentIsAccepted) {
  for (const wchar_t* malo :
       {L"", L".", L"..", L"a/b", L"a\\b", L"a:b", L"a*b", L"a?b", L"a\"b", L"a<b", L"a>b", L"a|b", L"a\x01"
        L"b",
        L"a\tb", L"ab.", L"ab ", L"CON", L"con", L"Nul", L"NUL.bmp", L"AUX", L"PRN", L"COM1", L"lpt9", L"COM\u00B9",
        L"CONIN$", L"con .txt"}) {
    EXPECT_FALSE(MotivoNombreNoValido(malo).empty()) << Utf8(malo);
    EXPECT_THROW(DaBase(malo), Exception) << Utf8(malo);
  }
  for (const wchar_t* bueno : {L"2O2Fr$t4X7Zf8NOew3FLOH", L"a_b", L"a.b", L"COM10", L"COM0", L"CONSOLA", L"LPT"})
    EXPECT_EQ(MotivoNombreNoValido(bueno), L"") << Utf8(bueno);
}

TEST_F(FotosTest, AGuidThatIsNoSafeFolderNameIsRefusedBeforeTheCamera) {
  for (const wchar_t* guid : {L"a:b", L"..", L"COM1"}) {
    SCOPED_TRACE(Utf8(guid));
    Muestra(guid);
    seam_.Textos.clear();
    camara_.Fotos = {fotoA_, fotoA_, fotoA_};
    Ventana().FotoElementoButtonClick(Ventana().FotoElementoButton);
    Inserta(Ventana().AnalisisGenericoDBNavigator);
    Inserta(Ventana().EnsayosGeometricosDBNavigator);
    EXPECT_TRUE(camara_.Llamadas.empty());
    ASSERT_EQ(seam_.Textos.size(), 3u);
    EXPECT_EQ(seam_.Textos[0].rfind(L"El GUID \"" + std::wstring(guid) + L"\" no sirve como nombre de carpeta", 0), 0u)
        << Utf8(seam_.Textos[0]);
    EXPECT_TRUE(Ventana().ElementoTabla.FieldByName(L"Elemento_Estructural_ImagenNombre").IsNull());
  }
  EXPECT_EQ(Sql("select count(*) from Imagen where GUID in ('a:b','..','COM1')"), "0");
  EXPECT_EQ(Sql("select count(*) from Fisuracion where GUID in ('a:b','..','COM1')"), "0");
  EXPECT_FALSE(FileExistsW(L"c:\\Velkaro\\a"));
}

TEST_F(FotosTest, PathologyRowsTakeTheirNewIdsFilesSectionAndPictureBytes) {
  Muestra(L"PatG");
  camara_.Fotos = {fotoA_, fotoB_};
  Inserta(Ventana().AnalisisGenericoDBNavigator);
  Inserta(Ventana().AnalisisGenericoDBNavigator);
  const std::wstring carpeta = L"c:\\Velkaro\\PatG\\";
  EXPECT_EQ(ReadFileBytes(carpeta + L"PatG-PATOLOGIA-4.bmp"), fotoA_);
  EXPECT_EQ(ReadFileBytes(carpeta + L"PatG-PATOLOGIA-5.bmp"), fotoB_);
  EXPECT_EQ(Sql("select group_concat(ID_Imagen || ':' || Apartado || ':' || Nombre_Fichero, '|') from "
                "(select * from Imagen where GUID='PatG' order by ID_Imagen)"),
            Utf8(L"4:2:" + carpeta + L"PatG-PATOLOGIA-4.bmp|5:2:" + carpeta + L"PatG-PATOLOGIA-5.bmp"));
  EXPECT_EQ(Sql("select hex(Imagen) from Imagen where ID_Imagen=4"), Hex(fotoA_));
  EXPECT_EQ(Sql("select length(Imagen) from Imagen where ID_Imagen=5"), std::to_string(fotoB_.size()));
  EXPECT_EQ(Ventana().PatologiasTabla.RecordCount(), 2);
}

TEST_F(FotosTest, ACrackWitnessCarriesTodaysDateAndSectionThree) {
  Muestra(L"FisG");
  camara_.Fotos = {fotoB_};
  Inserta(Ventana().EnsayosGeometricosDBNavigator);
  const std::wstring fichero = L"c:\\Velkaro\\FisG\\FisG-FISURA-4.bmp";
  EXPECT_EQ(ReadFileBytes(fichero), fotoB_);
  EXPECT_EQ(Sql("select Fecha_Fisuracion || '|' || Apartado || '|' || Nombre_Fichero || '|' || length(Foto_Fisuracion) "
                "from Fisuracion where GUID='FisG'"),
            Utf8(TodayIso() + L"|3|" + fichero + L"|" + std::to_wstring(fotoB_.size())));
}

// Another row of the element arrives right after ours (another inspector
// on the same database): the picture still goes to the row just made.
TEST_F(FotosTest, ANewRowGetsItsPictureByItsOwnIdNotByBeingLast) {
  Muestra(L"OtroG");
  Ejecuta("create trigger otro after insert on Imagen when new.ID_Imagen < 100 begin "
          "insert into Imagen(ID_Imagen, GUID) values(new.ID_Imagen + 100, new.GUID); end");
  camara_.Fotos = {fotoA_};
  Inserta(Ventana().AnalisisGenericoDBNavigator);
  EXPECT_EQ(Sql("select length(Imagen) from Imagen where ID_Imagen=4"), std::to_string(fotoA_.size()));
  EXPECT_EQ(Sql("select Imagen is null from Imagen where ID_Imagen=104"), "1");
}

class BorradoTest : public FotosTest {
 protected:
  // One pathology row of element BorG with its exported file.
  void SetUp() override {
    FotosTest::SetUp();
    Muestra(L"BorG");
    camara_.Fotos = {fotoA_};
    Inserta(Ventana().AnalisisGenericoDBNavigator);
    fichero_ = L"c:\\Velkaro\\BorG\\BorG-PATOLOGIA-4.bmp";
    ASSERT_TRUE(FileExistsW(fichero_));
  }
  std::string Filas() { return Sql("select count(*) from Imagen where GUID='BorG'"); }
  std::wstring fichero_;
};

TEST_F(BorradoTest, NoKeepsTheRowAndItsFileYesRemovesBoth) {
  seam_.Respuestas = {mrNo};
  Borra(Ventana().AnalisisGenericoDBNavigator);
  EXPECT_EQ(seam_.Textos, std::vector<std::wstring>{L"\u00bfSeguro que quiere borrar esta imagen?"});
  EXPECT_EQ(Filas(), "1");
  EXPECT_TRUE(FileExistsW(fichero_));

  seam_.Respuestas = {mrYes};
  Borra(Ventana().AnalisisGenericoDBNavigator);
  EXPECT_EQ(Filas(), "0");
  EXPECT_FALSE(FileExistsW(fichero_));
  EXPECT_EQ(Ventana().PatologiasDBCtrlGrid->RowCount(), 1);
}

// The file name comes from the database: only a file inside the data
// folder is deleted with its row.
TEST_F(BorradoTest, AFileOutsideTheDataFolderIsLeftAlone) {
  const std::wstring fuera = carpeta_ / L"ajeno.bmp";
  WriteFileBytes(fuera, "someone else's");
  std::vector<std::wstring> nombres = {fuera};
  // The same file reached through the data folder and "..".
  if (_wcsnicmp(fuera.c_str(), L"c:\\", 3) == 0) nombres.push_back(L"c:\\Velkaro\\..\\" + fuera.substr(3));
  for (const std::wstring& nombre : nombres) {
    SCOPED_TRACE(Utf8(nombre));
    camara_.Fotos = {fotoB_};
    Inserta(Ventana().AnalisisGenericoDBNavigator);  // the current row now
    const int antes = std::stoi(Filas());
    Ejecuta("update Imagen set Nombre_Fichero='" + Utf8(nombre) + "' where GUID='BorG'");
    Ventana().PatologiasTabla.Refresh();
    seam_.Respuestas = {mrYes};
    Borra(Ventana().AnalisisGenericoDBNavigator);
    EXPECT_EQ(std::stoi(Filas()), antes - 1);
    EXPECT_EQ(ReadFileBytes(fuera), "someone else's");
  }
}

TEST_F(BorradoTest, ARowThatCannotBeDeletedKeepsItsFile) {
  Ejecuta("create trigger guarda before delete on Imagen begin select raise(abort, 'guardada'); end");
  seam_.Respuestas = {mrYes};
  EXPECT_ANY_THROW(Ventana().AnalisisGenericoDBNavigatorBeforeAction(Ventana().AnalisisGenericoDBNavigator, nbDelete));
  EXPECT_EQ(Filas(), "1");
  EXPECT_TRUE(FileExistsW(fichero_));
}

}  // namespace

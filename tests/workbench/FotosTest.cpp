// The photograph handlers and the detail rows, with a scripted camera in
// place of the camera library: which picture is stored, under which name,
// in which row; what is refused; what a deletion removes.

#include "VentanaFixture.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <tuple>

#include "Foreground.h"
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
// (or none) at the file it is given. Its window is modal to the active
// window, as the camera window is: it disables that window while open.
class CamaraGuionada : public TCamara {
 public:
  void Muestra(const UnicodeString& fichero, HMODULE&) override {
    Llamadas.push_back(fichero);
    ExistiaAntes.push_back(FileExistsW(fichero));
    DocumentedModal(GetActiveWindow(), [this] {
      if (AlAbrir) AlAbrir();
    });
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

const wchar_t kPreguntaBorrado[] = L"\u00bfSeguro que quiere borrar esta imagen?";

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
  seam_.Espera(L"No puedo borrar la imagen anterior \"" + Scratch() + L"\": no se toma la foto");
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
  // Its longest picture, c:\Velkaro\G\G-OBSERVARDETALLE-2147483647.bmp, must
  // have a path shorter than MAX_PATH (260): a GUID of 108 at most.
  EXPECT_EQ(MotivoNombreNoValido(std::wstring(108, L'g')), L"");
  EXPECT_FALSE(MotivoNombreNoValido(std::wstring(109, L'g')).empty());
  EXPECT_THROW(DaBase(std::wstring(109, L'g')), Exception);
}

TEST_F(FotosTest, AGuidThatIsNoSafeFolderNameIsRefusedBeforeTheCamera) {
  const std::wstring largo(150, L'L');  // its pictures' paths would pass MAX_PATH
  for (const std::wstring& guid : {std::wstring(L"a:b"), std::wstring(L".."), std::wstring(L"COM1"), largo}) {
    SCOPED_TRACE(Utf8(guid));
    Muestra(guid);
    seam_.Espera(testing::StartsWith(L"El GUID \"" + std::wstring(guid) + L"\" no sirve como nombre de carpeta"));
    seam_.Textos.clear();
    camara_.Fotos = {fotoA_, fotoA_, fotoA_};
    Ventana().FotoElementoButtonClick(Ventana().FotoElementoButton);
    Inserta(Ventana().AnalisisGenericoDBNavigator);
    Inserta(Ventana().EnsayosGeometricosDBNavigator);
    EXPECT_TRUE(camara_.Llamadas.empty());
    ASSERT_EQ(seam_.Textos.size(), 3u);
    EXPECT_EQ(seam_.Textos[0].rfind(L"El GUID \"" + guid + L"\" no sirve como nombre de carpeta", 0), 0u)
        << Utf8(seam_.Textos[0]);
    EXPECT_TRUE(Ventana().ElementoTabla.FieldByName(L"Elemento_Estructural_ImagenNombre").IsNull());
  }
  EXPECT_EQ(Sql("select count(*) from Imagen"), "0");
  EXPECT_EQ(Sql("select count(*) from Fisuracion"), "0");
  EXPECT_FALSE(FileExistsW(L"c:\\Velkaro\\a"));
  EXPECT_FALSE(FileExistsW(L"c:\\Velkaro\\" + largo));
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

// Texts an IFC file can carry, as an element's GUID, name or Tag, through
// the selection road and the detail rows: every element gets one row whose
// texts read as its own (U+FFFD for an unpaired half), is found again by its
// GUID, names that row in GuidActual, and its pathology and crack-witness
// rows and files carry that GUID; no text changes the database's schema.
TEST_F(FotosTest, ElementTextsAreStoredAsTheirTextsAndNeverRunAsSql) {
  const struct {
    const wchar_t* texto;
    const wchar_t* leido;   // as the window reads it back
    const char* guardado;   // as the file holds it (UTF-8)
  } textos[] = {
      {L"T\xD800", L"T\xFFFD", "T\xEF\xBF\xBD"},
      {L"T\xD800',1); CREATE TABLE x(y); --", L"T\xFFFD',1); CREATE TABLE x(y); --",
       "T\xEF\xBF\xBD',1); CREATE TABLE x(y); --"},
      {L"\xDC00", L"\xFFFD", "\xEF\xBF\xBD"},
      {L"N\xDC00'x", L"N\xFFFD'x", "N\xEF\xBF\xBD'x"},
      {L"'; DROP TABLE Elemento; --", L"'; DROP TABLE Elemento; --", "'; DROP TABLE Elemento; --"},
  };
  Muestra(L"Primero");  // the database is open and migrated
  const std::string esquema = Sql("select group_concat(type || name || ifnull(sql, ''), ';') from sqlite_master");
  struct Caso {
    std::wstring guid, name, tag;
    std::string guidGuardado, nameGuardado, tagGuardado;
    std::wstring guidLeido;
    devhost::ObjectId id;
  };
  std::vector<Caso> casos;
  int n = 0;
  for (const auto& t : textos) {
    for (int campo = 0; campo < 3; ++campo) {
      const std::string otro = "E" + std::to_string(++n);
      const std::wstring otroW(otro.begin(), otro.end());
      Caso caso{campo == 0 ? t.texto : otroW, campo == 1 ? t.texto : L"nombre", campo == 2 ? t.texto : L"tag",
                campo == 0 ? t.guardado : otro, campo == 1 ? t.guardado : "nombre", campo == 2 ? t.guardado : "tag",
                campo == 0 ? t.leido : otroW, 0};
      caso.id = Elemento(caso.guid, caso.name, caso.tag);
      guids_.push_back(caso.guidLeido);
      casos.push_back(std::move(caso));
    }
  }
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.guidGuardado + " / " + caso.nameGuardado + " / " + caso.tagGuardado);
    Modelo().Select({caso.id});
    ASSERT_EQ(Ventana().GuidActual, caso.guidLeido);
    camara_.Fotos = {fotoA_, fotoB_};
    Inserta(Ventana().AnalisisGenericoDBNavigator);
    Inserta(Ventana().EnsayosGeometricosDBNavigator);
    EXPECT_EQ(Ventana().PatologiasTabla.RecordCount(), 1);
    EXPECT_EQ(Ventana().FisuracionTabla.RecordCount(), 1);
  }
  for (const Caso& caso : casos) Modelo().Select({caso.id});  // found again, not made again

  EXPECT_EQ(Sql("select count(*) from Elemento"), std::to_string(casos.size() + 1));
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.guidGuardado + " / " + caso.nameGuardado + " / " + caso.tagGuardado);
    const std::string suyo = " where hex(Guid) = '" + Hex(caso.guidGuardado) + "'";
    EXPECT_EQ(Sql("select count(*) || ':' || hex(Name) || ':' || hex(Tag) from Elemento" + suyo),
              "1:" + Hex(caso.nameGuardado) + ":" + Hex(caso.tagGuardado));
    const std::wstring carpeta = L"c:\\Velkaro\\" + caso.guidLeido + L"\\" + caso.guidLeido;
    for (const auto& [tabla, palabra, foto] : {std::tuple{"Imagen", L"-PATOLOGIA-", &fotoA_},
                                               std::tuple{"Fisuracion", L"-FISURA-", &fotoB_}}) {
      const std::string fichero = Sql(std::string("select Nombre_Fichero from ") + tabla + suyo);
      EXPECT_EQ(Utf8ToUnicode(fichero).rfind(carpeta + palabra, 0), 0u) << fichero;
      EXPECT_EQ(ReadFileBytes(Utf8ToUnicode(fichero)), *foto) << fichero;
    }
  }
  EXPECT_EQ(Sql("select group_concat(type || name || ifnull(sql, ''), ';') from sqlite_master"), esquema);
  EXPECT_TRUE(seam_.Textos.empty());
}

// The selection of a new element fails while another program holds the
// write lock (its row cannot be made): the element on show stays on show,
// open for editing and named as itself, and its photograph and crack
// witness go to its own row, folder and file names; nothing is written
// under the other GUID.
TEST_F(FotosTest, AFailedSelectionLeavesThePreviousElementOnShowUnderItsOwnGuid) {
  Muestra(L"ElemA");
  Ventana().ElementoTabla.Post();  // nothing of A is pending: B's own insert fails
  Ventana().ElementoTabla.Edit();
  guids_.push_back(L"ElemB");
  RemoveFolderAndFiles(L"c:\\Velkaro\\ElemB");
  const auto b = Elemento(L"ElemB");
  sqlite3* escritor = nullptr;
  ASSERT_EQ(sqlite3_open(Utf8(datos_).c_str(), &escritor), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(escritor, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  seam_.Espera(testing::HasSubstr(L"database is locked"));
  seam_.Textos.clear();
  Modelo().Select({b});
  sqlite3_exec(escritor, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(escritor);
  ASSERT_EQ(seam_.Textos.size(), 1u);
  EXPECT_NE(seam_.Textos[0].find(L"database is locked"), std::wstring::npos) << Utf8(seam_.Textos[0]);
  EXPECT_NE(seam_.Textos[0].find(L"insert into Elemento"), std::wstring::npos) << Utf8(seam_.Textos[0]);

  EXPECT_EQ(Ventana().GuidActual, L"ElemA");
  EXPECT_EQ(Ventana().ElementoTabla.FieldByName(L"Guid").AsString(), L"ElemA");
  EXPECT_EQ(Ventana().ElementoTabla.State(), dsEdit);
  seam_.Textos.clear();
  camara_.Fotos = {fotoA_, fotoB_};
  Ventana().FotoElementoButtonClick(Ventana().FotoElementoButton);
  Inserta(Ventana().EnsayosGeometricosDBNavigator);
  Ventana().ElementoTabla.Post();

  const std::wstring foto = L"c:\\Velkaro\\ElemA\\ElemA-GENERICO-0.bmp";
  const std::wstring fisura = L"c:\\Velkaro\\ElemA\\ElemA-FISURA-4.bmp";
  EXPECT_EQ(ReadFileBytes(foto), fotoA_);
  EXPECT_EQ(ReadFileBytes(fisura), fotoB_);
  EXPECT_EQ(Sql("select Elemento_Estructural_ImagenNombre || '|' || length(Elemento_Estructural_Imagen) from Elemento"
                " where Guid = 'ElemA'"),
            Utf8(foto) + "|" + std::to_string(fotoA_.size()));
  EXPECT_EQ(Sql("select Guid || '|' || Nombre_Fichero from Fisuracion"), Utf8(L"ElemA|" + fisura));
  EXPECT_EQ(Sql("select count(*) from Elemento where Guid = 'ElemB'"), "0");
  EXPECT_FALSE(FileExistsW(L"c:\\Velkaro\\ElemB"));
  EXPECT_TRUE(seam_.Textos.empty());
}

// A selection that leaves no usable element: no element is on show, and
// the photograph and detail buttons answer as before any selection.
TEST_F(FotosTest, ASelectionThatLeavesNoUsableElementShowsNone) {
  PulsaBoton();
  const auto pulsaTodo = [this] {
    seam_.Textos.clear();
    camara_.Fotos = {fotoA_, fotoA_, fotoA_};
    Ventana().FotoElementoButtonClick(Ventana().FotoElementoButton);
    Inserta(Ventana().AnalisisGenericoDBNavigator);
    Inserta(Ventana().EnsayosGeometricosDBNavigator);
    return seam_.Textos;
  };
  // Before any selection the buttons refuse the empty GUID.
  seam_.Espera(testing::StartsWith(L"El GUID \"\" no sirve como nombre de carpeta"));
  const std::vector<std::wstring> antes = pulsaTodo();
  ASSERT_TRUE(camara_.Llamadas.empty());

  const struct {
    const char* caso;
    std::function<void()> estropea;  // after ElemA is shown
    const wchar_t* mensaje;
  } casos[] = {
      {"the database lost its pathology table", [this] { Ejecuta("drop table Imagen"); }, L"no such table: Imagen"},
      {"the next model's database file is damaged",
       [this] { WriteFileBytes(ChangeExt(CargaIfc(L"danado.ifc"), L".db"), std::string(3000, 'x')); },
       L"not a database"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.caso);
    seam_.Espera(testing::HasSubstr(caso.mensaje));
    Muestra(L"ElemA");
    caso.estropea();
    seam_.Textos.clear();
    Modelo().Select({Elemento(L"ElemB")});
    ASSERT_EQ(seam_.Textos.size(), 1u);
    EXPECT_NE(seam_.Textos[0].find(caso.mensaje), std::wstring::npos) << Utf8(seam_.Textos[0]);
    EXPECT_EQ(Ventana().GuidActual, L"");
    EXPECT_EQ(pulsaTodo(), antes);
    EXPECT_TRUE(camara_.Llamadas.empty());
    EXPECT_TRUE(FilesInFolder(L"c:\\Velkaro\\ElemA").empty());
    CargaIfc(L"sano.ifc");  // the next case starts on a sound model
  }
}

// Revisions of one model keep their GUIDs and number their pathology rows
// alike, so both databases name one exported file, which holds the picture
// taken last. Deleting the row whose picture the file no longer holds keeps
// the file; deleting the row whose picture it holds removes it.
TEST_F(FotosTest, ARowTakesItsFileAlongOnlyWhenTheFileHoldsItsPicture) {
  seam_.Espera(kPreguntaBorrado);
  Muestra(L"Compartido");
  seam_.Textos.clear();
  camara_.Fotos = {fotoA_};
  Inserta(Ventana().AnalisisGenericoDBNavigator);
  const std::wstring revision = CargaIfc(L"revision.ifc");
  Modelo().Select({Elemento(L"Compartido")});
  camara_.Fotos = {fotoB_};
  Inserta(Ventana().AnalisisGenericoDBNavigator);
  const std::wstring fichero = L"c:\\Velkaro\\Compartido\\Compartido-PATOLOGIA-4.bmp";
  ASSERT_EQ(ReadFileBytes(fichero), fotoB_);

  Modelo().AddLoadedFile(base_);  // the first model is the last loaded again
  Modelo().Select({Elemento(L"Compartido")});
  ASSERT_EQ(Ventana().ConexionDB.Database(), datos_);
  seam_.Respuestas = {mrYes};
  Borra(Ventana().AnalisisGenericoDBNavigator);
  EXPECT_EQ(Sql("select count(*) from Imagen"), "0");
  EXPECT_EQ(ReadFileBytes(fichero), fotoB_);

  Modelo().AddLoadedFile(revision);
  Modelo().Select({Elemento(L"Compartido")});
  seam_.Respuestas = {mrYes};
  Borra(Ventana().AnalisisGenericoDBNavigator);
  EXPECT_EQ(Consulta(ChangeExt(revision, L".db"), "select count(*) from Imagen"), "0");
  EXPECT_FALSE(FileExistsW(fichero));
  EXPECT_EQ(seam_.Textos, std::vector<std::wstring>(2, kPreguntaBorrado));
}

// The errors the workbench words itself are in Spanish, as the rest of the
// window: a picture that cannot be copied into the data folder, a database
// that cannot be made next to the model, a new row the file hides.
TEST_F(FotosTest, TheWorkbenchsOwnErrorTextsAreSpanish) {
  Muestra(L"Texto");
  // A file where the element's folder should be: the copy finds no folder.
  WriteFileBytes(L"c:\\Velkaro\\Texto", "no es una carpeta");
  camara_.Fotos = {fotoA_};
  try {
    Ventana().FotoElementoButtonClick(Ventana().FotoElementoButton);
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message().rfind(L"No se puede copiar \"", 0), 0u) << Utf8(error.Message());
  }
  DeleteFileW(L"c:\\Velkaro\\Texto");
  EXPECT_TRUE(seam_.Textos.empty());

  Ejecuta("create trigger oculta after insert on Elemento begin delete from Elemento where rowid = new.rowid; end");
  seam_.Espera(L"El elemento Oculto se ha insertado pero no se encuentra.");
  seam_.Espera(testing::StartsWith(L"No se puede crear la base de datos \""));
  seam_.Textos.clear();
  Modelo().Select({Elemento(L"Oculto")});
  ASSERT_EQ(seam_.Textos.size(), 1u);
  EXPECT_EQ(seam_.Textos[0], L"El elemento Oculto se ha insertado pero no se encuentra.");

  // The model's folder does not exist: no database can be made there.
  Modelo().AddLoadedFile(carpeta_ / L"no-existe\\modelo.ifc");
  seam_.Textos.clear();
  Modelo().Select({Elemento(L"Texto")});
  ASSERT_EQ(seam_.Textos.size(), 1u);
  EXPECT_EQ(seam_.Textos[0].rfind(L"No se puede crear la base de datos \"", 0), 0u) << Utf8(seam_.Textos[0]);
}

class BorradoTest : public FotosTest {
 protected:
  // One pathology row of element BorG with its exported file. Every test
  // here deletes a row, which asks first.
  void SetUp() override {
    FotosTest::SetUp();
    seam_.Espera(L"\u00bfSeguro que quiere borrar esta imagen?");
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
  EXPECT_EQ(seam_.Textos, std::vector<std::wstring>{kPreguntaBorrado});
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

// The model-tree queries against the development host's model. This
// executable plays the host: it links the host model, which exports the host
// API under the host's names, and the queries call it directly.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "devhost/model/HostModel.h"
#include "graphics/Bitmap.h"
#include "workbench/FuncionesPlugin.h"

namespace {

using namespace devhost;

// Only the address of hostToken matters: it serves as the plug-in handle, and the first test
// checks that every host call carries this same pointer back.
int hostToken;
void* const kHandle = &hostToken;

// Copies the list's lines into a vector so that a whole list, including lines that were there
// before a call, can be compared in one expectation.
std::vector<UnicodeString> Lines(const TStringList& list) { return {list.begin(), list.end()}; }

// All tests work on the one host model that TheHostModel returns, so it is reset before and after
// each test to keep objects, call records and settings such as the view rectangle from leaking
// between tests.
class FuncionesPlugin : public ::testing::Test {
 protected:
  void SetUp() override { model_.Reset(); }
  void TearDown() override { model_.Reset(); }

  // Adding an object does not place it in the tree; only AddChild and SetRoot link it. A nullopt
  // entity gives an object with no type name at all, which differs from an empty name.
  ObjectId Add(std::int32_t kind, std::optional<std::string> entity, std::vector<ModelPropertySet> sets = {}) {
    ModelObject object;
    object.Kind = kind;
    object.EntityType = std::move(entity);
    object.Sets = std::move(sets);
    return model_.AddObject(std::move(object));
  }

  // Project, site, building and storey in a chain; returns the storey.
  ObjectId AddSpatialChain() {
    const ObjectId project = Add(kKindProject, "IfcProject");
    const ObjectId site = Add(kKindSite, "IfcSite");
    const ObjectId building = Add(kKindBuilding, "IfcBuilding");
    const ObjectId storey = Add(kKindStorey, "IfcBuildingStorey");
    model_.AddChild(project, site);
    model_.AddChild(site, building);
    model_.AddChild(building, storey);
    model_.SetRoot(project);
    return storey;
  }

  // An object whose only property is a text property named after it.
  ObjectId AddNamed(const std::wstring& name) {
    return Add(kKindElement, "IfcWall", {ModelPropertySet{L"Pset", {TextProperty(name, L"v")}}});
  }

  // Keeps the recorded calls of one host function in the order they were made, so tests can count
  // them and read their arguments.
  std::vector<HostCall> CallsTo(const std::string& function) const {
    std::vector<HostCall> calls;
    for (const HostCall& call : model_.Calls())
      if (call.Function == function) calls.push_back(call);
    return calls;
  }

  // A reference, so every fixture instance shares the same model.
  HostModel& model_ = TheHostModel();
};

TEST_F(FuncionesPlugin, TenWallsUnderTheSpatialContainersCountTen) {
  const ObjectId storey = AddSpatialChain();
  for (int i = 0; i < 10; ++i) model_.AddChild(storey, Add(kKindElement, "IfcWall"));

  EXPECT_EQ(DaTotalEntidadesIFC(kHandle), 10);

  // Every child list is read into one buffer sized by the whole model.
  const auto childCalls = CallsTo("get_childs");
  // The model holds 14 objects, four containers and ten walls, and each is asked for its children
  // once. Every request passes a buffer sized 14, the whole model's count, not the size of that
  // object's child list.
  ASSERT_EQ(childCalls.size(), 14u);
  for (const HostCall& call : childCalls) {
    EXPECT_EQ(call.Args[1], L"buffer");
    EXPECT_EQ(call.Args[2], L"14");
  }
  // Checks that the handle given to the query reaches every host call unchanged.
  for (const HostCall& call : model_.Calls()) EXPECT_EQ(call.Plugin, kHandle) << call.Function;
}

// Only the entity name decides whether an element is counted. Missing and empty names count zero,
// and the excluded names are matched exactly, so "IFCSITE" and "ifcproject" are counted.
TEST_F(FuncionesPlugin, EntityTypeNamesDecideWhatIsCounted) {
  const struct {
    std::optional<std::string> Entity;
    int Expected;
  } cases[] = {
      {"IfcColumn", 1},
      {"", 0},
      {std::nullopt, 0},
      {"IFCSITE", 1},          // case matters: not the excluded IfcSite
      {"ifcproject", 1},
      {"IfcSite", 0},
      {"IfcElementAssembly", 0},
      {"IfcBuildingStorey", 0},
      {"IfcBuildingElementProxy", 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Entity.value_or("(null)"));
    // Each case builds a fresh chain, so the model is reset first; otherwise earlier cases' walls
    // would add to the count.
    model_.Reset();
    const ObjectId storey = AddSpatialChain();
    model_.AddChild(storey, Add(kKindElement, test.Entity));
    EXPECT_EQ(DaTotalEntidadesIFC(kHandle), test.Expected);
  }
}

// The wall is reached through the storey and through the nested storey. The walk does not remember
// objects it has already seen, so it counts the wall once per path: 2.
TEST_F(FuncionesPlugin, AnObjectUnderTwoParentsIsVisitedTwice) {
  const ObjectId storey = AddSpatialChain();
  const ObjectId other = Add(kKindStorey, "IfcBuildingStorey");
  model_.AddChild(storey, other);  // a nested storey
  const ObjectId wall = Add(kKindElement, "IfcWall");
  model_.AddChild(storey, wall);
  model_.AddChild(other, wall);

  EXPECT_EQ(DaTotalEntidadesIFC(kHandle), 2);
}

TEST_F(FuncionesPlugin, AnObjectThatIsItsOwnAncestorEndsTheWalk) {
  const ObjectId storey = AddSpatialChain();
  const ObjectId wall = Add(kKindElement, "IfcWall");
  model_.AddChild(storey, wall);
  // These links lead back to objects already on the current path, project and storey, which would
  // loop forever if the walk followed them.
  model_.AddChild(wall, model_.Root());  // back to the project
  model_.AddChild(wall, storey);

  // The walk stops at an ancestor instead of entering it again, so the wall counts once and each
  // of the 5 objects gets a single get_object_info call.
  EXPECT_EQ(DaTotalEntidadesIFC(kHandle), 1);
  // Each object was entered once.
  EXPECT_EQ(CallsTo("get_object_info").size(), 5u);
}

TEST_F(FuncionesPlugin, PropertyNamesOfTheTreeComeDepthFirstLastChildFirst) {
  const ObjectId a = AddNamed(L"A");
  const ObjectId b = AddNamed(L"B");
  const ObjectId c = AddNamed(L"C");
  const ObjectId d = AddNamed(L"D");
  model_.AddChild(a, b);
  model_.AddChild(a, c);
  model_.AddChild(b, d);
  model_.SetRoot(a);

  TStringList list;
  list.Add(L"antes");
  ExtraeNombresPropiedades(kHandle, list);
  // Children are taken from last to first. A's children B and C give C before B, and D follows B
  // because it is B's child. The names are appended after the existing "antes".
  EXPECT_EQ(Lines(list), (std::vector<UnicodeString>{L"antes", L"A", L"C", L"B", L"D"}));
}

// With no objects and no root set, the walk still visits a root once: one get_childs call with a
// buffer of 0 and one property-set read.
TEST_F(FuncionesPlugin, AModelWithoutObjectsVisitsTheRootAloneAndListsNothing) {
  TStringList list;
  list.Add(L"antes");
  ExtraeNombresPropiedades(kHandle, list);
  EXPECT_EQ(Lines(list), std::vector<UnicodeString>{L"antes"});
  const auto childCalls = CallsTo("get_childs");
  ASSERT_EQ(childCalls.size(), 1u);
  EXPECT_EQ(childCalls[0].Args[2], L"0");
  EXPECT_EQ(CallsTo("get_property_sets").size(), 1u);

  EXPECT_EQ(DaTotalEntidadesIFC(kHandle), 0);

  std::vector<std::uint64_t> ids{7, 8};
  EXPECT_EQ(SeleccionaTodasLasEntidades(kHandle, ids), 0u);
  EXPECT_TRUE(ids.empty());
}

TEST_F(FuncionesPlugin, AllEntitiesReplaceWhatTheVectorHeld) {
  const ObjectId first = Add(kKindElement, "IfcWall");
  const ObjectId second = Add(kKindElement, "IfcSlab");
  const ObjectId third = Add(kKindElement, "IfcBeam");

  // The four old ids are dropped, not appended to: the result holds the three new ids in the order
  // they were added.
  std::vector<std::uint64_t> ids{99, 98, 97, 96};
  EXPECT_EQ(SeleccionaTodasLasEntidades(kHandle, ids), 3u);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{first, second, third}));
}

TEST_F(FuncionesPlugin, OnlyTextPropertiesWithAValueGiveTheirNamesAsTheHostSpellsThem) {
  const ObjectId object = Add(
      kKindElement, "IfcWall",
      {ModelPropertySet{std::nullopt,
                        {TextProperty(L"Nombre", L"muro"),
                         ModelProperty{L"Altura", kTypeReal, std::nullopt, 0x4004000000000000ULL},
                         ModelProperty{L"Vacío", kTypeText, std::nullopt, 0},
                         ModelProperty{std::nullopt, kTypeText, L"sin nombre", 0}}},
       IdentitySet(L"2abc", std::nullopt, std::nullopt)});

  TStringList list;
  list.Add(L"antes");
  ExtraeInformacionNombresPropiedades(kHandle, object, list);
  // The real Altura and the text Vacío with no value are skipped. The unnamed text property with a
  // value gives an empty line, and the identity set gives "GUID".
  EXPECT_EQ(Lines(list), (std::vector<UnicodeString>{L"antes", L"Nombre", L"", L"GUID"}));

  const ObjectId nullOnly =
      Add(kKindElement, "IfcWall", {ModelPropertySet{L"Pset", {ModelProperty{L"Nota", kTypeText, std::nullopt, 0}}}});
  // A list that starts empty stays empty when the only text property has no value.
  TStringList unchanged;
  ExtraeInformacionNombresPropiedades(kHandle, nullOnly, unchanged);
  EXPECT_EQ(unchanged.Count(), 0);
}

// Width is Right-Left+1 and height is Bottom-Top+1. For example 10..12 by 20..21 gives 3x2, and a
// rectangle at one point gives 1x1.
TEST_F(FuncionesPlugin, TheScreenshotIsCopiedWithTheHostsFirstRowAtTheBottom) {
  const struct {
    std::int32_t Left, Top, Right, Bottom;
    int Width, Height;
  } cases[] = {
      {0, 0, 0, 0, 1, 1},
      {10, 20, 12, 21, 3, 2},
      {-4, 7, 0, 10, 5, 4},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.Width) + "x" + std::to_string(test.Height));
    // Clearing the log makes the single-render check apply to this case alone.
    model_.ClearCalls();
    model_.SetViewRect(test.Left, test.Top, test.Right, test.Bottom);
    TBitmap bitmap;
    // The bitmap starts in another format and size to show that the copy sets 24-bit and the
    // view's size.
    bitmap.SetPixelFormat(pfDevice);
    bitmap.SetSize(7, 9);

    ASSERT_TRUE(CopiaPantallaBitmap(kHandle, bitmap));

    const auto renders = CallsTo("render_screenshot");
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_EQ(renders[0].Args[0], std::to_wstring(test.Width));
    EXPECT_EQ(renders[0].Args[1], std::to_wstring(test.Height));
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    ASSERT_EQ(bitmap.Width(), test.Width);
    ASSERT_EQ(bitmap.Height(), test.Height);
    // At 3 bytes per pixel the host rows are packed back to back. Host row k lands on bitmap line
    // Height-1-k, so the host's first row ends up at the bottom.
    const std::size_t rowBytes = static_cast<std::size_t>(test.Width) * 3;
    for (int k = 0; k < test.Height; ++k) {
      const std::uint8_t* line = bitmap.ScanLine(test.Height - 1 - k);
      for (std::size_t j = 0; j < rowBytes; ++j)
        ASSERT_EQ(line[j], HostModel::ScreenshotByte(test.Width, k * rowBytes + j)) << "row " << k << " byte " << j;
    }
  }
}

TEST_F(FuncionesPlugin, NoPictureLeavesTheBitmapAsItWas) {
  TBitmap bitmap;
  bitmap.SetSize(2, 2);
  bitmap.ScanLine(0)[0] = 0x5A;

  const struct {
    const char* Why;
    bool Renders;
    std::int32_t Right, Bottom;
    std::size_t RenderCalls;
  } cases[] = {
      {"host does not render", false, 9, 9, 1},
      {"right before left", true, -1, 9, 0},
      {"bottom before top", true, 9, -1, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Why);
    model_.ClearCalls();
    model_.SetRenders(test.Renders);
    model_.SetViewRect(0, 0, test.Right, test.Bottom);
    EXPECT_FALSE(CopiaPantallaBitmap(kHandle, bitmap));
    EXPECT_EQ(CallsTo("render_screenshot").size(), test.RenderCalls);
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0x5A);
  }
}

TEST_F(FuncionesPlugin, TheMeasureIsTheHostsValueInSinglePrecision) {
  for (double value : {2.5, 0.1, -3.75, 0.0, 123456.789}) {
    model_.SetMeasure(value);
    // The expected value goes through the same float conversion, so exact equality holds even for
    // 0.1 and 123456.789, which a float cannot hold exactly.
    EXPECT_EQ(DaMedida(kHandle), static_cast<float>(value)) << value;
  }
}

}  // namespace

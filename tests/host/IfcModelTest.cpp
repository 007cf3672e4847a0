// The development host's IFC import: the sample model's objects, identity
// properties, property sets and tree, a model as exporters write it, and the
// errors of bad models.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ExporterSample.h"
#include "ScratchFolder.h"
#include "devhost/model/IfcImport.h"

namespace {

using namespace devhost;

// The sample model is read from the samples folder beside the test executable.
std::wstring SamplePath() { return ExecutableFolder() + L"\\samples\\edificio.ifc"; }

// Returns the first object whose Tag text equals tag, or nullptr when none does; ByGuid below does
// the same for "GUID".
const ModelObject* ByTag(const HostModel& model, const std::wstring& tag) {
  for (const ModelObject& object : model.Objects()) {
    if (FindTextValue(object, L"Tag") == tag) return &object;
  }
  return nullptr;
}

const ModelObject* ByGuid(const HostModel& model, const std::wstring& guid) {
  for (const ModelObject& object : model.Objects()) {
    if (FindTextValue(object, L"GUID") == guid) return &object;
  }
  return nullptr;
}

// Each test loads the sample into a fresh HostModel of its own, not into the shared one the host
// API reads.
class SampleModel : public ::testing::Test {
 protected:
  void SetUp() override { result_ = LoadIfcFile(SamplePath(), model_); }
  HostModel model_;
  IfcImportResult result_;
};

TEST_F(SampleModel, HoldsOneBuildingWithTwoStoreysAndSixteenElements) {
  EXPECT_EQ(result_.Elements, 16u);
  EXPECT_EQ(result_.Spatial, 4u);
  EXPECT_EQ(model_.LoadedFiles(), std::vector<std::wstring>{SamplePath()});

  // root -> project -> site -> building -> two storeys -> elements
  const ModelObject* root = model_.Find(model_.Root());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Kind, kKindNone);
  EXPECT_FALSE(root->EntityType.has_value());
  ASSERT_EQ(root->Children, std::vector<ObjectId>{result_.Project});
  std::vector<std::string> path;
  const ModelObject* at = model_.Find(result_.Project);
  // The walk follows the first child down to a storey: the building must have two children (its
  // two storeys), every other level exactly one.
  while (at && at->Kind != kKindStorey) {
    path.push_back(at->EntityType.value_or("?"));
    ASSERT_EQ(at->Children.size(), at->Kind == kKindBuilding ? 2u : 1u);
    at = model_.Find(at->Children.front());
  }
  EXPECT_EQ(path, (std::vector<std::string>{"IfcProject", "IfcSite", "IfcBuilding"}));
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->EntityType, "IfcBuildingStorey");
  EXPECT_EQ(FindTextValue(*at, L"name"), L"Planta baja");
  // The first storey, reached through the building's first child, holds 10 of the 16 elements.
  EXPECT_EQ(at->Children.size(), 10u);
  for (const ObjectId child : at->Children) EXPECT_EQ(model_.Find(child)->Kind, kKindElement);
  for (const ObjectId id : {result_.Project, at->Id}) EXPECT_NE(model_.Find(id)->Kind, kKindElement);
}

TEST_F(SampleModel, ElementsCarryGuidNameAndTagInTheirFirstSet) {
  struct Case {
    std::wstring Tag;
    std::wstring Guid;
    std::wstring Name;
    std::string Entity;
  };
  // The names include non-ASCII characters, an en dash and quotes, so they check the decoding of
  // strings as well as their place in the set.
  const Case cases[] = {
      {L"P1", L"0Ax1Ba2Cb3Dc4Ed5Fe6Gf7", L"Pilar P1", "IfcColumn"},
      {L"P3", L"0Cx3Dc4Ed5Fe6Gf7Hg8Ih9", L"Pilar esquina N\u00BA 3 \u2013 planta baja", "IfcColumn"},
      {L"VA-1", L"1Ex5Fe6Gf7Hg8Ih9Ji0Kj1", L"Viga de atado 'VA-1'", "IfcBeam"},
      {L"M1", L"2Gx7Hg8Ih9Ji0Kj1Lk2Ml3", L"Muro de s\u00F3tano norte", "IfcWallStandardCase"},
      {L"J1", L"1Mx3Nm4On5Po6Qp7Rq8Sr9", L"J\u00E1cena J1", "IfcBeam"},
      {L"Z1", L"3Jx0Kj1Lk2Ml3Nm4On5Po6", L"Zapata corrida Z1", "IfcFooting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Entity));
    const ModelObject* element = ByTag(model_, c.Tag);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Kind, kKindElement);
    EXPECT_EQ(element->EntityType, c.Entity);
    ASSERT_FALSE(element->Sets.empty());
    const ModelPropertySet& identity = element->Sets.front();
    EXPECT_EQ(identity.Name, std::wstring(kIdentitySetName));
    // The identity set always comes first here, with exactly three properties in the order GUID,
    // name, Tag.
    ASSERT_EQ(identity.Properties.size(), 3u);
    EXPECT_EQ(identity.Properties[0].Name, L"GUID");
    EXPECT_EQ(identity.Properties[0].Text, c.Guid);
    EXPECT_EQ(identity.Properties[1].Name, L"name");
    EXPECT_EQ(identity.Properties[1].Text, c.Name);
    EXPECT_EQ(identity.Properties[2].Name, L"Tag");
    EXPECT_EQ(identity.Properties[2].Text, c.Tag);
  }
}

TEST_F(SampleModel, MissingNameOrTagLeavesThePropertyOut) {
  // A Tag written as $ is left out instead of being stored as empty, so the identity set has only
  // two properties and FindTextValue gives an empty optional.
  const ModelObject* wall = ByGuid(model_, L"2Hx8Ih9Ji0Kj1Lk2Ml3Nm4");  // Tag $
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->Sets.front().Properties.size(), 2u);
  EXPECT_EQ(FindTextValue(*wall, L"name"), L"Muro de carga medianero");
  EXPECT_FALSE(FindTextValue(*wall, L"Tag"));

  const ModelObject* member = ByTag(model_, L"C1");  // Name $
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->EntityType, "IfcMember");
  EXPECT_EQ(member->Sets.front().Properties.size(), 2u);
  EXPECT_FALSE(FindTextValue(*member, L"name"));
}

TEST_F(SampleModel, PropertySetsFollowTheIdentitySetWithTypedValues) {
  const ModelObject* column = ByTag(model_, L"P1");
  ASSERT_NE(column, nullptr);
  // The identity set comes first, followed by the file's property sets in order.
  ASSERT_EQ(column->Sets.size(), 3u);
  EXPECT_EQ(column->Sets[1].Name, L"Pset_ColumnCommon");
  EXPECT_EQ(column->Sets[2].Name, L"Inspecci\u00F3n");

  const auto& common = column->Sets[1].Properties;
  ASSERT_EQ(common.size(), 4u);
  EXPECT_EQ(common[0].Type, kTypeText);
  EXPECT_EQ(common[0].Text, L"HA-25 30x30");
  EXPECT_EQ(common[1].Name, L"LoadBearing");
  EXPECT_EQ(common[1].Type, kTypeBoolean);
  EXPECT_EQ(common[1].Raw, 1u);
  EXPECT_EQ(common[2].Raw, 0u);
  EXPECT_EQ(common[3].Type, kTypeReal);
  // A real value is stored as the bits of a double in Raw, so it is copied back out with memcpy
  // rather than converted.
  double slope = 0;
  std::memcpy(&slope, &common[3].Raw, sizeof slope);
  EXPECT_EQ(slope, 90.0);

  const auto& inspection = column->Sets[2].Properties;
  ASSERT_EQ(inspection.size(), 2u);
  EXPECT_EQ(inspection[0].Text, L"Hormig\u00F3n armado");
  EXPECT_EQ(inspection[1].Name, L"A\u00F1o de construcci\u00F3n");
  EXPECT_EQ(inspection[1].Type, kTypeInteger);
  EXPECT_EQ(inspection[1].Raw, 1968u);
}

TEST_F(SampleModel, ASecondFileHangsItsProjectUnderTheSameRootAndBecomesTheLastFile) {
  ScratchFolder scratch;
  const std::wstring second = scratch / L"anexo.ifc";
  WriteFileBytes(second,
                 "ISO-10303-21;HEADER;FILE_SCHEMA(('IFC4'));ENDSEC;DATA;\n"
                 "#1=IFCPROJECT('3aaaaaaaaaaaaaaaaaaaaa',$,'Anexo',$,$,$,$,$,$);\n"
                 "#2=IFCBUILDINGSTOREY('3bbbbbbbbbbbbbbbbbbbbb',$,'Cubierta',$,$,$,$,$,.ELEMENT.,$);\n"
                 "#3=IFCCHIMNEY('3ccccccccccccccccccccc',$,'Chimenea',$,$,$,$,'CH1',$);\n"
                 "#4=IFCFLOWTERMINAL('3ddddddddddddddddddddd',$,'Sumidero',$,$,$,$,'SU1');\n"
                 "#5=IFCRELAGGREGATES('3eeeeeeeeeeeeeeeeeeeee',$,$,$,#1,(#2));\n"
                 "#6=IFCRELCONTAINEDINSPATIALSTRUCTURE('3fffffffffffffffffffff',$,$,$,(#3,#4,#7),#2);\n"
                 "#7=IFCGRID('3ggggggggggggggggggggg',$,'Ejes',$,$,$,$,(),(),$,$);\n"
                 "ENDSEC;END-ISO-10303-21;\n");
  // The chimney and the flow terminal count as elements (2); the grid in the same containment does
  // not.
  const IfcImportResult added = LoadIfcFile(second, model_);
  EXPECT_EQ(added.Elements, 2u);
  EXPECT_EQ(model_.LoadedFiles(), (std::vector<std::wstring>{SamplePath(), second}));
  // The root now holds the first project and then the added one, in load order.
  EXPECT_EQ(model_.Find(model_.Root())->Children, (std::vector<ObjectId>{result_.Project, added.Project}));
  // An entity the importer does not know by name is an element when a
  // storey contains it.
  const ModelObject* drain = ByTag(model_, L"SU1");
  ASSERT_NE(drain, nullptr);
  EXPECT_EQ(drain->Kind, kKindElement);
  // The importer does not know this entity by name, so its type is built from the STEP name with
  // only the first letter after "Ifc" in capitals.
  EXPECT_EQ(drain->EntityType, "IfcFlowterminal");
  // A grid is shown under its storey, but is no element.
  const ModelObject* storey = model_.Find(model_.Find(added.Project)->Children.at(0));
  // The storey's children follow the containment list #3, #4, #7, so the grid is third.
  ASSERT_EQ(storey->Children.size(), 3u);
  const ModelObject* grid = model_.Find(storey->Children[2]);
  EXPECT_EQ(grid->EntityType, "IfcGrid");
  EXPECT_EQ(grid->Kind, kKindOther);
}

// Lists the set names of an object, writing "(null)" for a set without a name so that it can still
// be compared.
std::vector<std::wstring> SetNames(const ModelObject& object) {
  std::vector<std::wstring> names;
  for (const ModelPropertySet& set : object.Sets) names.push_back(set.Name.value_or(L"(null)"));
  return names;
}

TEST(IfcModel, ReadsAModelAsExportersWriteItAndWarnsOncePerMissingLink) {
  ScratchFolder scratch;
  const std::wstring path = scratch / L"nave.ifc";
  WriteFileBytes(path, kExporterSample);
  HostModel model;
  const IfcImportResult result = LoadIfcFile(path, model);
  // The four elements are the column, beam, wall and slab; 3 spatial objects matches the site, the
  // building and the one storey.
  EXPECT_EQ(result.Elements, 4u);
  EXPECT_EQ(result.Spatial, 3u);
  EXPECT_EQ(model.LoadedFiles(), std::vector<std::wstring>{path});

  const ModelObject* beam = ByTag(model, L"V-01");
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(FindTextValue(*beam, L"name"), L"Cercha \u00A7 4");
  // Both sets of the bare list; the quantity between them is left out.
  for (const ModelObject* element : {ByTag(model, L"C-01"), beam}) {
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(SetNames(*element),
              (std::vector<std::wstring>{kIdentitySetName, L"Pset_ColumnCommon", L"Inspecci\u00F3n"}));
  }
  // The typed list; the set's missing third property is left out.
  const ModelObject* wall = ByTag(model, L"M-01");
  ASSERT_NE(wall, nullptr);
  ASSERT_EQ(SetNames(*wall), (std::vector<std::wstring>{kIdentitySetName, L"Inspecci\u00F3n"}));
  const auto& inspection = wall->Sets[1].Properties;
  ASSERT_EQ(inspection.size(), 2u);
  // The backslashes of the Windows path in the value are kept as written.
  EXPECT_EQ(inspection[0].Text, L"C:\\Planos\\E-01.dwg");
  EXPECT_EQ(inspection[1].Name, L"Revisado");
  EXPECT_EQ(inspection[1].Type, kTypeBoolean);
  EXPECT_EQ(inspection[1].Raw, 0u);
  // A missing set, a quantity alone, an unset definition: the slab keeps its
  // identity.
  const ModelObject* slab = ByTag(model, L"S-01");
  ASSERT_NE(slab, nullptr);
  EXPECT_EQ(SetNames(*slab), std::vector<std::wstring>{kIdentitySetName});
  // The storey under the building despite its missing sibling.
  const ModelObject* site = model.Find(model.Find(result.Project)->Children.at(0));
  const ModelObject* building = model.Find(site->Children.at(0));
  ASSERT_EQ(building->Children.size(), 1u);
  EXPECT_EQ(model.Find(building->Children[0])->EntityType, "IfcBuildingStorey");

  // One warning per missing link, though set #35 is read for two relations,
  // and one for the relation without a definition.
  const std::string file(path.begin(), path.end());
  EXPECT_EQ(result.Warnings, (std::vector<std::string>{
                                 file + ": line 18 (#22): reference to #97, which is not in the file; that link is skipped",
                                 file + ": line 25 (#35): reference to #96, which is not in the file; that link is skipped",
                                 file + ": line 30 (#42): reference to #98, which is not in the file; that link is skipped",
                                 file + ": line 30 (#42): reference to #99, which is not in the file; that link is skipped",
                                 file + ": line 32 (#44): no property definition in attribute 6; the relation is skipped",
                             }));
}

TEST(IfcModel, BadModelsGiveAnErrorNamingTheFileAndChangeNothing) {
  const std::string head = "ISO-10303-21;HEADER;ENDSEC;DATA;\n";  // data from line 2
  const std::string tail = "ENDSEC;END-ISO-10303-21;\n";
  struct Case {
    std::string Text;
    std::string Message;  // after "<path>: "
  };
  // The cases are: no project, a project without a GlobalId, a $ where the relating structure must
  // be a reference, and a file cut off inside a value.
  const Case cases[] = {
      {head + "#1=IFCWALL('1aaaaaaaaaaaaaaaaaaaaa',$,'x',$,$,$,$,$);\n" + tail, "the model has no IfcProject"},
      {head + "#1=IFCPROJECT($,$,'p',$,$,$,$,$,$);\n" + tail, "line 2 (#1): IfcProject without a GlobalId"},
      {head + "#1=IFCPROJECT('1aaaaaaaaaaaaaaaaaaaaa',$,'p',$,$,$,$,$,$);\n"
              "#2=IFCRELCONTAINEDINSPATIALSTRUCTURE('1bbbbbbbbbbbbbbbbbbbbb',$,$,$,(),$);\n" + tail,
       "line 3 (#2): attribute 6 must be a reference"},
      {"ISO-10303-21;HEADER;ENDSEC;DATA;\n#1=IFCPROJECT('x',\n", "line 3 (#1): the file ends where a value was expected"},
  };
  ScratchFolder scratch;
  const std::wstring path = scratch / L"bad.ifc";
  const std::string narrowPath(path.begin(), path.end());
  // Each case loads the good sample first; after the error, the object count, the file list and
  // the root's one child must all be unchanged, so a failed import adds nothing.
  for (const Case& c : cases) {
    HostModel model;
    LoadIfcFile(SamplePath(), model);
    const std::size_t objects = model.Objects().size();
    WriteFileBytes(path, c.Text);
    try {
      LoadIfcFile(path, model);
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const StepError& error) {
      // The message is the path, a colon and space, then the case's text.
      EXPECT_EQ(std::string(error.what()), narrowPath + ": " + c.Message);
    }
    EXPECT_EQ(model.Objects().size(), objects);
    EXPECT_EQ(model.LoadedFiles().size(), 1u);
    EXPECT_EQ(model.Find(model.Root())->Children.size(), 1u);
  }
  HostModel model;
  // A file that does not exist also throws StepError and leaves a fresh model empty.
  EXPECT_THROW(LoadIfcFile(scratch / L"missing.ifc", model), StepError);
  EXPECT_TRUE(model.Objects().empty());
}

}  // namespace

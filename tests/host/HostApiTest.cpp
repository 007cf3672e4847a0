// The host API functions of the development host (exported by this
// executable, called here directly): count-then-fill, records as the
// plug-in reads them, neutral answers for unknown objects, and the call log
// and its text.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devhost/model/HostCallText.h"
#include "devhost/model/HostModel.h"
#include "host/HostApi.h"

namespace {

using namespace devhost;

// The address of a local int serves only as an opaque host handle; the call log stores this
// pointer, so the expected HostCall entries below compare against the same value.
int hostToken;
void* const kHandle = &hostToken;
// A value no test id uses, filled into output arrays beforehand so a test can tell a slot the host
// left alone from one it wrote.
constexpr viewer::Item kSentinel = 0xDEADBEEFDEADBEEFULL;

// Every host API function reads the one shared model, so each test resets it before and after;
// otherwise selections, objects, buttons and the call log would carry over from one test to the
// next.
class HostApi : public ::testing::Test {
 protected:
  void SetUp() override { TheHostModel().Reset(); }
  void TearDown() override { TheHostModel().Reset(); }
  HostModel& model_ = TheHostModel();
};

// An object with everything the plug-in must cope with: a set without a
// name, a property without a name, non-text values, a text value that is a
// null pointer, and "GUID" in two sets.
ObjectId AddAwkwardObject(HostModel& model) {
  ModelObject object;
  object.Kind = kKindElement;
  object.EntityType = "IfcBeam";
  // The first set has no name and holds a nameless text property, an integer "GUID" and a "name"
  // whose text is absent; the identity set added next has no Tag, so it ends up with two
  // properties, and "GUID" appears in both sets.
  object.Sets.push_back(ModelPropertySet{std::nullopt,
                                         {ModelProperty{std::nullopt, kTypeText, L"sin nombre", 0},
                                          ModelProperty{L"GUID", kTypeInteger, std::nullopt, 12345},
                                          ModelProperty{L"name", kTypeText, std::nullopt, 0}}});
  object.Sets.push_back(IdentitySet(L"2xyz", L"Viga", std::nullopt));
  return model.AddObject(object);
}

// Each list call works count-then-fill: a null buffer with capacity 0 returns the full count (3).
// Capacity 2 writes two ids and leaves ids[2] untouched. Capacity 4 returns 3 and leaves ids[3] as
// it was.
TEST_F(HostApi, SelectionIsCountedThenFilledUpToTheCapacity) {
  model_.SetSelection({11, 12, 13});
  EXPECT_EQ(get_selected(kHandle, nullptr, 0), 3u);
  viewer::Item ids[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  EXPECT_EQ(get_selected(kHandle, ids, 2), 2u);
  EXPECT_EQ(ids[0], 11u);
  EXPECT_EQ(ids[1], 12u);
  EXPECT_EQ(ids[2], kSentinel);
  EXPECT_EQ(get_selected(kHandle, ids, 4), 3u);
  EXPECT_EQ(ids[3], kSentinel);
}

TEST_F(HostApi, ObjectInfoGivesKindAndEntityTypeAndZeroForAnUnknownObject) {
  const ObjectId beam = AddAwkwardObject(model_);
  ModelObject nameless;
  nameless.Kind = kKindStorey;
  const ObjectId storey = model_.AddObject(nameless);

  viewer::ObjectInfo info;
  // The 0xAB fill shows that the call writes both fields, including the null entity type below,
  // rather than leaving them as they were.
  std::memset(static_cast<void*>(&info), 0xAB, sizeof info);
  get_object_info(kHandle, &beam, &info, 1);
  EXPECT_EQ(info.Kind, 5);
  EXPECT_STREQ(info.EntityTypeName, "IfcBeam");

  get_object_info(kHandle, &storey, &info, 1);
  EXPECT_EQ(info.Kind, kKindStorey);
  // An object without an entity type gives a null pointer, not an empty string.
  EXPECT_EQ(info.EntityTypeName, nullptr);

  const viewer::Item unknown = 999;
  std::memset(static_cast<void*>(&info), 0xAB, sizeof info);
  get_object_info(kHandle, &unknown, &info, 1);
  // An unknown id overwrites the fill with Kind 0 and a null type instead of leaving the buffer
  // alone.
  EXPECT_EQ(info.Kind, 0);
  EXPECT_EQ(info.EntityTypeName, nullptr);
}

TEST_F(HostApi, PropertySetsAndPropertiesAreCountedThenFilledWithNullsAndRawValuesAsTheyAre) {
  const ObjectId id = AddAwkwardObject(model_);
  EXPECT_EQ(get_property_sets(kHandle, id, nullptr, 0), 2u);
  viewer::PropertySet sets[3];
  std::memset(static_cast<void*>(sets), 0xAB, sizeof sets);
  // Capacity 1 for an object with two sets returns 1 and writes only sets[0]; the 0xAB byte in
  // sets[1] proves nothing was written beyond the capacity.
  EXPECT_EQ(get_property_sets(kHandle, id, sets, 1), 1u);
  EXPECT_EQ(sets[0].Name, nullptr);
  EXPECT_EQ(sets[1].Host[0], 0xAB);  // beyond the capacity: untouched
  EXPECT_EQ(get_property_sets(kHandle, id, sets, 3), 2u);
  EXPECT_STREQ(sets[1].Name, kIdentitySetName);

  viewer::PropertySetKey key{};
  key.Object = id;
  key.Index = 0;
  EXPECT_EQ(get_properties(kHandle, &key, nullptr, 0), 3u);
  viewer::Property properties[3];
  EXPECT_EQ(get_properties(kHandle, &key, properties, 3), 3u);
  // Both text properties are expected with ValueType 0; a nameless property keeps a null Name, and
  // a text that was never given stays a null pointer rather than an empty string.
  EXPECT_EQ(properties[0].Name, nullptr);
  EXPECT_EQ(properties[0].ValueType, 0);
  EXPECT_STREQ(properties[0].Value.Text, L"sin nombre");
  EXPECT_STREQ(properties[1].Name, L"GUID");
  EXPECT_EQ(properties[1].ValueType, kTypeInteger);
  // The integer travels unchanged in Raw.
  EXPECT_EQ(properties[1].Value.Raw, 12345u);
  EXPECT_STREQ(properties[2].Name, L"name");
  EXPECT_EQ(properties[2].ValueType, 0);
  EXPECT_EQ(properties[2].Value.Text, nullptr);

  key.Index = 1;
  // Index 1 is the identity set, which has two properties because it was built without a Tag.
  EXPECT_EQ(get_properties(kHandle, &key, properties, 3), 2u);
  EXPECT_STREQ(properties[0].Value.Text, L"2xyz");
  EXPECT_STREQ(properties[1].Value.Text, L"Viga");

  // Unknown object or set: nothing.
  key.Index = 2;
  // Index 2 is past the object's two sets, so both the count and the unknown object 999 give 0.
  EXPECT_EQ(get_properties(kHandle, &key, nullptr, 0), 0u);
  EXPECT_EQ(get_property_sets(kHandle, 999, nullptr, 0), 0u);
}

TEST_F(HostApi, TreeAndObjectListsFollowTheModel) {
  // Only the last field matters later: b's 2.5 is the value get_volume must return.
  const ObjectId root = model_.AddObject(ModelObject{0, kKindProject, "IfcProject", {}, {}, 0});
  const ObjectId a = model_.AddObject(ModelObject{0, kKindElement, "IfcWall", {}, {}, 0});
  const ObjectId b = model_.AddObject(ModelObject{0, kKindElement, "IfcSlab", {}, {}, 2.5});
  model_.AddChild(root, a);
  model_.AddChild(root, b);
  // Objects alone are not enough; until SetRoot is called, the root id is 0.
  EXPECT_EQ(get_all_objects_id(kHandle), 0u);  // no root yet
  model_.SetRoot(root);
  EXPECT_EQ(get_all_objects_id(kHandle), root);

  // The full list holds the root and both children, 3 in all, in the order root, a, b.
  EXPECT_EQ(get_all_objects(kHandle, nullptr, 0), 3u);
  viewer::Item ids[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  EXPECT_EQ(get_all_objects(kHandle, ids, 4), 3u);
  EXPECT_EQ(std::vector<viewer::Item>(ids, ids + 3), (std::vector<viewer::Item>{root, a, b}));

  std::fill(ids, ids + 4, kSentinel);
  // Children come back in AddChild order, so capacity 1 yields only a and leaves ids[1] as the
  // sentinel.
  EXPECT_EQ(get_childs(kHandle, root, ids, 1), 1u);
  EXPECT_EQ(ids[0], a);
  EXPECT_EQ(ids[1], kSentinel);
  EXPECT_EQ(get_childs(kHandle, root, ids, 4), 2u);
  EXPECT_EQ(ids[1], b);
  EXPECT_EQ(get_childs(kHandle, a, ids, 4), 0u);
  EXPECT_EQ(get_childs(kHandle, 999, ids, 4), 0u);

  EXPECT_EQ(get_volume(kHandle, b), 2.5);
  // An unknown object has volume 0.0.
  EXPECT_EQ(get_volume(kHandle, viewer::Item{999}), 0.0);
}

TEST_F(HostApi, LoadedFilesAreCountedAndNamedByIndex) {
  EXPECT_EQ(get_loaded_ifc_files_count(kHandle), 0);
  // With no files loaded, the count is 0 and index 0 gives a null name.
  EXPECT_EQ(get_loaded_ifc_filename(kHandle, 0), nullptr);
  model_.AddLoadedFile(L"Z:\\obras\\edificio.ifc");
  model_.AddLoadedFile(L"Z:\\obras\\anexo.ifc");
  EXPECT_EQ(get_loaded_ifc_files_count(kHandle), 2);
  EXPECT_STREQ(get_loaded_ifc_filename(kHandle, 1), L"Z:\\obras\\anexo.ifc");
  // Indices 2 and -1 are outside the two files and give null rather than failing.
  EXPECT_EQ(get_loaded_ifc_filename(kHandle, 2), nullptr);
  EXPECT_EQ(get_loaded_ifc_filename(kHandle, -1), nullptr);
}

TEST_F(HostApi, ViewMeasureScreenshotAndUnitFactor) {
  // After Reset the unit factor is 1.0 until the model sets another.
  EXPECT_EQ(get_unit_factor(kHandle), 1.0);
  model_.SetUnitFactor(0.001);
  EXPECT_EQ(get_unit_factor(kHandle), 0.001);

  model_.SetMeasure(12.75);
  viewer::MeasureInfo measure;
  std::memset(static_cast<void*>(&measure), 0xAB, sizeof measure);
  get_measure(kHandle, &measure);
  EXPECT_EQ(measure.Value, 12.75);

  model_.SetViewRect(10, 20, 12, 21);
  std::int32_t l = -1, t = -1, r = -1, b = -1;
  get_view_rect(kHandle, &l, &t, &r, &b);
  EXPECT_EQ((std::vector<std::int32_t>{l, t, r, b}), (std::vector<std::int32_t>{10, 20, 12, 21}));

  // A 3 by 2 image at 3 bytes per pixel takes 18 bytes; the nineteenth byte is a guard that must
  // keep 0xEE, showing the host writes exactly width times height times 3 bytes.
  std::vector<std::uint8_t> pixels(3 * 2 * 3 + 1, 0xEE);
  ASSERT_TRUE(render_screenshot(kHandle, 3, 2, pixels.data()));
  for (std::size_t i = 0; i < 18; ++i) EXPECT_EQ(pixels[i], HostModel::ScreenshotByte(3, i)) << i;
  EXPECT_EQ(pixels[18], 0xEE);
  // Rows, columns and channels differ.
  EXPECT_NE(pixels[0], pixels[1]);
  // With 3 bytes per pixel and 3 pixels per row, offset 3 is the next column and offset 9 is the
  // first byte of the second row.
  EXPECT_NE(pixels[0], pixels[3]);
  EXPECT_NE(pixels[0], pixels[9]);

  // When rendering is turned off, the call returns false and leaves the buffer untouched.
  model_.SetRenders(false);
  std::fill(pixels.begin(), pixels.end(), 0xEE);
  EXPECT_FALSE(render_screenshot(kHandle, 3, 2, pixels.data()));
  EXPECT_EQ(pixels[0], 0xEE);
}

// The callbacks write into the same log as the API calls, so their entries show where in the order
// the host invoked them.
void SelectionCallback() { TheHostModel().Record({"selection seen", nullptr, {}}); }
void ClickCallback() { TheHostModel().Record({"click seen", nullptr, {}}); }

TEST_F(HostApi, ButtonsAndCallbacksAreRememberedAndEveryCallIsLoggedInOrder) {
  const std::int32_t id = create_button(kHandle, 0, ClickCallback);
  EXPECT_GT(id, 0);
  set_button_image(kHandle, id, L"Z:\\x\\velkaro.png");
  set_button_text(kHandle, id, L"Velkaro", L"Pista");
  on_selection_change(kHandle, SelectionCallback);
  viewer::LabelInfo label{};
  label.Text1 = L"Etiqueta";
  draw_label(kHandle, &label);

  ASSERT_EQ(model_.Buttons().size(), 1u);
  EXPECT_EQ(model_.Buttons()[0].Image, L"Z:\\x\\velkaro.png");
  EXPECT_EQ(model_.Buttons()[0].Text, L"Velkaro");
  EXPECT_EQ(model_.Buttons()[0].Hint, L"Pista");
  EXPECT_EQ(model_.DrawnLabels(), std::vector<std::wstring>{L"Etiqueta"});

  // Select runs the selection callback and Click runs the button's callback; an id with no button
  // returns false and logs nothing.
  model_.Select({7});
  EXPECT_TRUE(model_.Click(id));
  EXPECT_FALSE(model_.Click(id + 1));

  // Callback pointers are logged as "callback" and the label pointer as "buffer". Only the
  // plug-in's calls and the callbacks' own records appear here.
  const std::vector<HostCall> expected = {
      {"create_button", kHandle, {L"0", L"callback"}},
      {"set_button_image", kHandle, {std::to_wstring(id), L"Z:\\x\\velkaro.png"}},
      {"set_button_text", kHandle, {std::to_wstring(id), L"Velkaro", L"Pista"}},
      {"on_selection_change", kHandle, {L"callback"}},
      {"draw_label", kHandle, {L"buffer"}},
      {"selection seen", nullptr, {}},
      {"click seen", nullptr, {}},
  };
  EXPECT_EQ(model_.Calls(), expected);
  EXPECT_EQ(model_.Selection(), std::vector<ObjectId>{7});

  // Once the plug-in is forgotten, Click fails and Select no longer reaches the callback, so the
  // log keeps its length.
  model_.ForgetPlugin();
  EXPECT_FALSE(model_.Click(id));
  model_.Select({});
  EXPECT_EQ(model_.Calls().size(), expected.size());
}

TEST_F(HostApi, CallTextNamesObjectsByGuidOnlyWhereAnArgumentIsAnObject) {
  const ObjectId beam = AddAwkwardObject(model_);  // its GUID text is in its second set
  ModelObject column;
  // Giving the column the id 101 makes the cases below prove that 101 is named by its GUID only
  // where the argument is an object, not where it is a button id or a file index.
  column.Id = 101;  // the id devhost gives the plug-in's first button too
  column.Sets.push_back(IdentitySet(L"0Ax1Ba2Cb3Dc4Ed5Fe6Gf7", L"Pilar", L"P1"));
  model_.AddObject(column);
  const std::wstring b = std::to_wstring(beam);
  struct Case {
    HostCall Call;
    std::wstring Text;
  };
  // Object arguments gain "=GUID" taken from the identity set; the unknown 999, "null", buffers
  // and counts stay as written.
  const Case cases[] = {
      {{"get_object_info", kHandle, {L"101", L"buffer", L"1"}}, L"get_object_info(101=0Ax1Ba2Cb3Dc4Ed5Fe6Gf7, buffer, 1)"},
      {{"get_property_sets", kHandle, {b, L"null", L"0"}}, L"get_property_sets(" + b + L"=2xyz, null, 0)"},
      {{"get_properties", kHandle, {L"101", L"1", L"buffer", L"3"}},
       L"get_properties(101=0Ax1Ba2Cb3Dc4Ed5Fe6Gf7, 1, buffer, 3)"},
      {{"get_childs", kHandle, {L"999", L"buffer", L"4"}}, L"get_childs(999, buffer, 4)"},  // no such object
      {{"get_volume", kHandle, {L"null"}}, L"get_volume(null)"},
      {{"[host] select", nullptr, {b, L"101"}}, L"[host] select(" + b + L"=2xyz, 101=0Ax1Ba2Cb3Dc4Ed5Fe6Gf7)"},
      {{"set_button_text", kHandle, {L"101", L"Velkaro", L"Velkaro"}}, L"set_button_text(101, Velkaro, Velkaro)"},
      {{"get_loaded_ifc_filename", kHandle, {L"101"}}, L"get_loaded_ifc_filename(101)"},
      {{"get_all_objects_id", kHandle, {}}, L"get_all_objects_id()"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatHostCall(c.Call, model_), c.Text) << c.Call.Function;
}

}  // namespace

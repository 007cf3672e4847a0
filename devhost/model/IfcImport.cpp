/*
 * Turns a parsed STEP file into objects of the host model. KnownEntities maps upper-case entity
 * names to their IFC spelling and object kind. Importer::Run first collects the ids that any
 * IfcRelContainedInSpatialStructure contains. It then reads each known or contained record into a
 * ModelObject, links the objects through aggregation, nesting and containment relations, and
 * attaches property sets. Only after that does Commit move everything into the model. LoadIfcFile
 * wraps this with a Win32 file read, and it prefixes every warning and error with the path.
 */
#include "devhost/model/IfcImport.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace devhost {

namespace {

// Spelling is the mixed-case name that IfcEntitySpelling returns; Kind becomes ModelObject::Kind.
struct EntityClass {
  const char* Spelling;
  std::int32_t Kind;
};

// Entities the importer knows by name: the spatial structure, building
// elements (all IfcProduct subtypes: GlobalId, Name and Tag at positions 0, 2
// and 7) and a few other products that are no elements. Other entities that
// a spatial structure contains are taken as elements too.
const std::map<std::string, EntityClass, std::less<>>& KnownEntities() {
  // Built once, on the first call. The keys are upper case because the parser upper-cases every
  // entity name, and std::less<> lets IfcEntitySpelling look up a string_view without building a
  // string.
  static const std::map<std::string, EntityClass, std::less<>> entities = [] {
    std::map<std::string, EntityClass, std::less<>> m;
    const auto add = [&](const char* spelling, std::int32_t kind) {
      std::string upper(spelling);
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      m.emplace(upper, EntityClass{spelling, kind});
    };
    add("IfcProject", kKindProject);
    add("IfcSite", kKindSite);
    add("IfcBuilding", kKindBuilding);
    add("IfcBuildingStorey", kKindStorey);
    add("IfcSpace", kKindSpace);
    for (const char* other : {"IfcGrid", "IfcAnnotation", "IfcVirtualElement", "IfcSpatialZone"}) {
      add(other, kKindOther);
    }
    for (const char* element :
         {"IfcBeam", "IfcBeamStandardCase", "IfcColumn", "IfcColumnStandardCase", "IfcWall", "IfcWallStandardCase",
          "IfcWallElementedCase", "IfcSlab", "IfcSlabStandardCase", "IfcSlabElementedCase", "IfcMember",
          "IfcMemberStandardCase", "IfcPlate", "IfcPlateStandardCase", "IfcFooting", "IfcPile", "IfcRoof",
          "IfcStair", "IfcStairFlight", "IfcRamp", "IfcRampFlight", "IfcRailing", "IfcDoor", "IfcDoorStandardCase",
          "IfcWindow", "IfcWindowStandardCase", "IfcCovering", "IfcCurtainWall", "IfcChimney", "IfcShadingDevice",
          "IfcBuildingElementProxy", "IfcBuildingElementPart", "IfcElementAssembly", "IfcReinforcingBar",
          "IfcReinforcingMesh", "IfcTendon", "IfcFurnishingElement"}) {
      add(element, kKindElement);
    }
    return m;
  }();
  return entities;
}

// Returns nullptr past the last argument, so a short instance reads as absent attributes rather
// than indexing out of range.
const StepValue* Arg(const StepInstance& instance, std::size_t index) {
  return index < instance.Args.size() ? &instance.Args[index] : nullptr;
}

std::string Where(const StepInstance& instance) {
  return "line " + std::to_string(instance.Line) + " (#" + std::to_string(instance.Id) + ")";
}

// An optional text attribute: nullopt for $ or anything that is no string.
std::optional<std::wstring> OptionalText(const StepInstance& instance, std::size_t index) {
  const StepValue* value = Arg(instance, index);
  // An empty string is still returned as an empty text; only $, a missing argument or a non-string
  // value gives nullopt.
  if (!value || value->Type != StepValue::Kind::String) return std::nullopt;
  return value->Text;
}

std::wstring RequiredGlobalId(const StepInstance& instance) {
  const auto id = OptionalText(instance, 0);
  // An empty GlobalId counts as missing. The throw ends Run before Commit, so the model receives
  // nothing.
  if (!id || id->empty()) {
    throw StepError(Where(instance) + ": " + IfcEntitySpelling(instance.Entity) + " without a GlobalId");
  }
  return *id;
}

// The references a value holds: itself, or the items of a list.
std::vector<std::uint64_t> ReferencesIn(const StepValue* value) {
  std::vector<std::uint64_t> ids;
  if (!value) return ids;
  if (value->Type == StepValue::Kind::Reference) {
    ids.push_back(value->Reference);
  } else if (value->Type == StepValue::Kind::List) {
    for (const StepValue& item : value->Items) {
      if (item.Type == StepValue::Kind::Reference) ids.push_back(item.Reference);
    }
  }
  return ids;
}

std::vector<std::uint64_t> References(const StepInstance& instance, std::size_t index) {
  return ReferencesIn(Arg(instance, index));
}

std::uint64_t RequiredReference(const StepInstance& instance, std::size_t index) {
  const StepValue* value = Arg(instance, index);
  if (!value || value->Type != StepValue::Kind::Reference) {
    // The message counts attributes from 1, so index 4 is reported as attribute 5.
    throw StepError(Where(instance) + ": attribute " + std::to_string(index + 1) + " must be a reference");
  }
  return value->Reference;
}

// A property value from IfcPropertySingleValue's NominalValue (a typed
// value such as IFCLABEL('x') or IFCREAL(2.5)).
ModelProperty PropertyValue(std::optional<std::wstring> name, const StepValue* nominal) {
  ModelProperty property;
  property.Name = std::move(name);
  const StepValue* value = nominal;
  if (value && value->Type == StepValue::Kind::Typed && !value->Items.empty()) value = &value->Items[0];
  if (!value || value->IsNull()) {
    property.Type = kTypeText;
    property.Text = std::nullopt;
    return property;
  }
  switch (value->Type) {
    case StepValue::Kind::String:
      property.Type = kTypeText;
      property.Text = value->Text;
      break;
    case StepValue::Kind::Integer:
      property.Type = kTypeInteger;
      property.Raw = static_cast<std::uint64_t>(value->Integer);
      break;
    case StepValue::Kind::Real:
      property.Type = kTypeReal;
      // Copies the bit pattern of the double rather than converting its value.
      std::memcpy(&property.Raw, &value->Real, sizeof property.Raw);
      break;
    case StepValue::Kind::Enum:
      // The parser upper-cases enumeration names, so .t. also yields a boolean.
      if (value->Name == "T" || value->Name == "F") {
        property.Type = kTypeBoolean;
        property.Raw = value->Name == "T" ? 1 : 0;
      } else {
        property.Type = kTypeText;
        property.Text = std::wstring(value->Name.begin(), value->Name.end());
      }
      break;
    default:
      property.Type = kTypeText;
      property.Text = std::nullopt;
      break;
  }
  return property;
}

// Reads the model in two steps: everything that may fail is read into
// objects of its own first (objects_, with children given by their
// position there), then those objects move into the host model, so that a
// file that fails adds nothing and the model is never copied.
class Importer {
 public:
  // Keeps references only, so file and model must outlive Run; results and objects accumulate in
  // members across the run.
  Importer(const StepFile& file, HostModel& model) : file_(file), model_(model) {}

  // FindElements must run before the record loop, because contained_ decides which unnamed
  // entities become objects. Every object must exist before ReadRelations, since Link looks
  // children up in positions_. Any throw before Commit leaves the model untouched.
  IfcImportResult Run() {
    FindElements();
    for (const StepRecord& record : file_.Records()) {
      const std::string& entity = file_.EntityOf(record);
      const auto known = KnownEntities().find(entity);
      // Skips records that are neither known by name nor contained, such as IFCPROPERTYSET or the
      // relations themselves.
      if (known == KnownEntities().end() && !contained_.contains(record.Id)) continue;
      const StepInstance instance = file_.Read(record);
      ModelObject object;
      // An entity that is only known through containment becomes an element.
      object.Kind = known != KnownEntities().end() ? known->second.Kind : kKindElement;
      object.EntityType = IfcEntitySpelling(entity);
      object.Sets.push_back(IdentitySet(RequiredGlobalId(instance), OptionalText(instance, 2), OptionalText(instance, 7)));
      // Only the first IfcProject becomes result_.Project and is hung under the model root.
      if (entity == "IFCPROJECT" && !project_) project_ = objects_.size();
      // Instance ids are unique, because ParseStepFile rejects duplicates, so each id maps to
      // exactly one position.
      positions_[record.Id] = objects_.size();
      objects_.push_back(std::move(object));
    }
    if (!project_) throw StepError("the model has no IfcProject");
    ReadRelations();
    return Commit();
  }

 private:
  // The instance id names, or nullopt with a warning when the file lacks it
  // (one per link, though a set shared by several relations is read again).
  std::optional<StepInstance> Target(const StepInstance& from, std::uint64_t id) {
    std::optional<StepInstance> target = file_.Find(id);
    if (!target && missing_.insert({from.Id, id}).second) {
      result_.Warnings.push_back(Where(from) + ": reference to #" + std::to_string(id) +
                                 ", which is not in the file; that link is skipped");
    }
    return target;
  }

  // FindRecord answers without parsing; Target is called only to emit the warning.
  bool Exists(const StepInstance& from, std::uint64_t id) {
    if (file_.FindRecord(id)) return true;
    Target(from, id);
    return false;
  }

  // Elements that no name identifies: whatever a spatial structure contains.
  void FindElements() {
    for (const StepRecord& record : file_.Records()) {
      if (file_.EntityOf(record) != "IFCRELCONTAINEDINSPATIALSTRUCTURE") continue;
      for (const std::uint64_t element : References(file_.Read(record), 4)) contained_.insert(element);
    }
  }

  // A parent absent from the file skips all children with a warning. A parent or child that exists
  // but was not imported, such as an unknown entity that no structure contains, is dropped without
  // a warning. Children are recorded as positions in objects_, and Commit converts them.
  void Link(const StepInstance& relation, std::uint64_t parent, const std::vector<std::uint64_t>& children) {
    if (!Exists(relation, parent)) return;
    const auto p = positions_.find(parent);
    for (const std::uint64_t child : children) {
      if (!Exists(relation, child)) continue;
      const auto c = positions_.find(child);
      if (p != positions_.end() && c != positions_.end()) objects_[p->second].Children.push_back(c->second);
    }
  }

  void ReadRelations() {
    for (const StepRecord& record : file_.Records()) {
      const std::string& entity = file_.EntityOf(record);
      if (entity == "IFCRELAGGREGATES" || entity == "IFCRELNESTS") {
        const StepInstance relation = file_.Read(record);
        // For aggregation and nesting the parent is the relating object at index 4, and the
        // children are at index 5. RequiredReference throws if the parent is not a single
        // reference.
        Link(relation, RequiredReference(relation, 4), References(relation, 5));
      } else if (entity == "IFCRELCONTAINEDINSPATIALSTRUCTURE") {
        const StepInstance relation = file_.Read(record);
        // Containment has the opposite order: the elements are at index 4 and the structure is at
        // index 5.
        Link(relation, RequiredReference(relation, 5), References(relation, 4));
      } else if (entity == "IFCRELDEFINESBYPROPERTIES") {
        AttachPropertySets(file_.Read(record));
      }
    }
  }

  // The relating definition is one set (IFC2x3), or a list of sets written
  // bare or as IFCPROPERTYSETDEFINITIONSET(...) (IFC4). Definitions that are
  // no property sets (quantities, templates) are not shown; a relation
  // without one is skipped with a warning.
  void AttachPropertySets(const StepInstance& relation) {
    const StepValue* relating = Arg(relation, 5);
    // IFCPROPERTYSETDEFINITIONSET((#10,#11)) unwraps to the list (#10,#11), which gives the set
    // ids {10, 11}.
    if (relating && relating->Type == StepValue::Kind::Typed && relating->Items.size() == 1) {
      relating = &relating->Items[0];
    }
    const std::vector<std::uint64_t> setIds = ReferencesIn(relating);
    if (setIds.empty()) {
      result_.Warnings.push_back(Where(relation) + ": no property definition in attribute 6; the relation is skipped");
      return;
    }
    // The target positions are resolved once, and every set is then copied to each of them.
    std::vector<std::size_t> targets;
    for (const std::uint64_t target : References(relation, 4)) {
      if (!Exists(relation, target)) continue;
      const auto object = positions_.find(target);
      if (object != positions_.end()) targets.push_back(object->second);
    }
    for (const std::uint64_t setId : setIds) {
      const std::optional<StepInstance> set = Target(relation, setId);
      // A definition that is not an IfcPropertySet is skipped without a warning; only an absent
      // instance warns, through Target.
      if (!set || set->Entity != "IFCPROPERTYSET") continue;
      ModelPropertySet modelSet;
      modelSet.Name = OptionalText(*set, 2);
      for (const std::uint64_t propertyId : References(*set, 4)) {
        const std::optional<StepInstance> property = Target(*set, propertyId);
        // Only IfcPropertySingleValue is kept: its Name is at index 0 and its NominalValue at
        // index 2.
        if (!property || property->Entity != "IFCPROPERTYSINGLEVALUE") continue;
        modelSet.Properties.push_back(PropertyValue(OptionalText(*property, 0), Arg(*property, 2)));
      }
      for (const std::size_t target : targets) objects_[target].Sets.push_back(modelSet);
    }
  }

  // Moves the objects read into the model; nothing here fails on bad input.
  IfcImportResult Commit() {
    // ids[i] is the ObjectId of objects_[i]. Children are rewritten only after every object is
    // added, because a child may stand after its parent in objects_: position 3 becomes ids[3].
    std::vector<ObjectId> ids;
    ids.reserve(objects_.size());
    for (ModelObject& object : objects_) {
      // Project and Other objects are counted as neither elements nor spatial objects.
      if (object.Kind == kKindElement) {
        ++result_.Elements;
      } else if (object.Kind != kKindOther && object.Kind != kKindProject) {
        ++result_.Spatial;
      }
      ids.push_back(model_.AddObject(std::move(object)));
    }
    for (const ObjectId id : ids) {
      for (ObjectId& child : model_.FindMutable(id)->Children) child = ids[child];
    }
    result_.Project = ids[*project_];
    model_.AddChild(model_.EnsureModelRoot(), result_.Project);
    return std::move(result_);
  }

  const StepFile& file_;
  HostModel& model_;
  std::set<std::uint64_t> contained_;
  std::vector<ModelObject> objects_;                    // children: positions in objects_
  std::unordered_map<std::uint64_t, std::size_t> positions_;  // instance number -> position in objects_
  std::optional<std::size_t> project_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> missing_;  // links warned of: from, to
  IfcImportResult result_;
};

// The first call measures the UTF-8 size and the second converts. An empty text, or a failed
// conversion, yields an empty string.
std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  }
  return out;
}

// Files of 2^31 bytes or more are refused so that the size fits the DWORD given to ReadFile. The
// handle is closed before any throw.
std::string ReadWholeFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw StepError("cannot open the file (error " + std::to_string(GetLastError()) + ")");
  std::string bytes;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (1LL << 31);
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file skips ReadFile. A read shorter than the file size counts as a failure.
    ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                           read == bytes.size());
  }
  CloseHandle(file);
  if (!ok) throw StepError("cannot read the file");
  return bytes;
}

}  // namespace

// Unknown names get "Ifc" followed by the rest lower-cased with a capital first letter.
// "IFCRELAGGREGATES" gives "IfcRelaggregates", "FOO" gives "Foo", and the empty name of a complex
// instance gives "".
std::string IfcEntitySpelling(std::string_view upper) {
  const auto known = KnownEntities().find(upper);
  if (known != KnownEntities().end()) return known->second.Spelling;
  // Unknown to us: "Ifc" and the rest with a capital first letter.
  std::string spelling;
  std::string_view rest = upper;
  if (rest.starts_with("IFC")) {
    spelling = "Ifc";
    rest.remove_prefix(3);
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto c = static_cast<unsigned char>(rest[i]);
    spelling += static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  return spelling;
}

// A new Importer for each call, so no state carries over between imports.
IfcImportResult ImportIfc(const StepFile& file, HostModel& model) { return Importer(file, model).Run(); }

// Only a StepError is caught and rethrown with the path prepended; other exceptions pass through
// unchanged.
IfcImportResult LoadIfcFile(const std::wstring& path, HostModel& model) {
  try {
    IfcImportResult result;
    {
      // The inner scope destroys the StepFile, and the text it owns, before the path is recorded
      // and the warnings are rewritten.
      const StepFile file = ParseStepFile(ReadWholeFile(path));
      result = ImportIfc(file, model);
    }
    // Recorded only after a successful import.
    model.AddLoadedFile(path);
    for (std::string& warning : result.Warnings) warning = Utf8(path) + ": " + warning;
    return result;
  } catch (const StepError& error) {
    throw StepError(Utf8(path) + ": " + error.what());
  }
}

}  // namespace devhost

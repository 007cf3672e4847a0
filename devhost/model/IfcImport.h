#pragma once
// Turns an IFC model (a parsed STEP file) into objects of the host model:
// the spatial structure (IfcProject, IfcSite, IfcBuilding, IfcBuildingStorey,
// IfcSpace) and the building elements, each with a first property set holding
// "GUID", "name" and "Tag", then the property sets attached to it through
// IfcRelDefinesByProperties (one set, or a list of sets as IFC4 writes
// them; quantities and other definitions are left out); and the object tree
// of IfcRelAggregates and IfcRelContainedInSpatialStructure, hung under the
// model's root.

#include <string>
#include <string_view>
#include <vector>

#include "devhost/model/HostModel.h"
#include "devhost/model/StepFile.h"

namespace devhost {

// What one import added.
struct IfcImportResult {
  ObjectId Project = 0;
  std::size_t Elements = 0;
  std::size_t Spatial = 0;
  // Links to instances that the file lacks, each skipped: one line per link
  // ("line 12 (#45): reference to #99, which is not in the file; ...").
  std::vector<std::string> Warnings;
};

// Adds the objects of file to model (and makes the model's root the tree's
// root when it has none). Throws StepError for a model it cannot read (a
// missing IfcProject, a product without a GlobalId...), and then adds
// nothing.
IfcImportResult ImportIfc(const StepFile& file, HostModel& model);

// Reads the file at path (a Windows path), parses and imports it, and adds
// path to the model's loaded files; the warnings name the file. Throws
// StepError naming the file, and then changes nothing. The file's text is
// held once, while it is read; the model is not copied.
IfcImportResult LoadIfcFile(const std::wstring& path, HostModel& model);

// The IFC spelling of an entity name given in upper case ("IFCBUILDINGSTOREY"
// gives "IfcBuildingStorey").
std::string IfcEntitySpelling(std::string_view upper);

}  // namespace devhost

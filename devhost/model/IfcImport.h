#pragma once
// Turns an IFC model (a parsed STEP file) into objects of the host model:
// the spatial structure (IfcProject, IfcSite, IfcBuilding, IfcBuildingStorey,
// IfcSpace) and the building elements, each with a first property set holding
// "GUID", "name" and "Tag", then the property sets attached to it through
// IfcRelDefinesByProperties; and the object tree of IfcRelAggregates and
// IfcRelContainedInSpatialStructure, hung under the model's root.

#include <string>
#include <string_view>

#include "devhost/model/HostModel.h"
#include "devhost/model/StepFile.h"

namespace devhost {

// What one import added.
struct IfcImportResult {
  ObjectId Project = 0;
  std::size_t Elements = 0;
  std::size_t Spatial = 0;
};

// Adds the objects of file to model (and makes the model's root the tree's
// root when it has none). Throws StepError for a model it cannot read
// (a missing IfcProject, a relation pointing at a missing instance...).
IfcImportResult ImportIfc(const StepFile& file, HostModel& model);

// Reads the file at path (a Windows path), parses and imports it, and adds
// path to the model's loaded files. Throws StepError naming the file.
IfcImportResult LoadIfcFile(const std::wstring& path, HostModel& model);

// The IFC spelling of an entity name given in upper case ("IFCBUILDINGSTOREY"
// gives "IfcBuildingStorey").
std::string IfcEntitySpelling(std::string_view upper);

}  // namespace devhost

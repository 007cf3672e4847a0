// Loads a generated IFC4 model of about 50 MB (geometry, placements, one
// property set and one quantity set per element, as exporters write them)
// the way devhost does (LoadIfcFile) and prints the load time against the
// time to read the file's bytes alone, and the peak memory of the load
// against the file's size (goal: under 4 times). Memory is counted twice:
// the heap this program's allocations hold at most (every allocation passes
// through the counting operator new below), and the growth of the process's
// peak working set.
//
// Usage: devhost_model_load_benchmark [MEGABYTES]

#include <windows.h>

#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "devhost/model/IfcImport.h"
#include "Stopwatch.h"

namespace {

// Bytes held by blocks from the counting operators, measured with _msize, so malloc's rounding is
// included.
std::atomic<std::size_t> heapLive{0};
// Highest heapLive seen; main sets it to the current live count just before the load.
std::atomic<std::size_t> heapPeak{0};

// A zero size becomes 1 so that a successful new never gets a null pointer. The same _msize value
// is added here and subtracted in Release, so the counts balance. The loop raises the peak only
// while live exceeds it; a failed compare_exchange_weak reloads peak, so a larger value stored by
// another thread ends the loop.
void* Allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  const std::size_t live = heapLive += _msize(p);
  std::size_t peak = heapPeak.load();
  while (live > peak && !heapPeak.compare_exchange_weak(peak, live)) {
  }
  return p;
}

// Deleting null does nothing, as the standard requires of operator delete.
void Release(void* p) noexcept {
  if (!p) return;
  heapLive -= _msize(p);
  std::free(p);
}

}  // namespace

// Replacing the global operators sends the program's plain and array new and delete, containers
// included, through the counters.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
// Sized deletes ignore the size and subtract _msize, matching what Allocate added.
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

// Peak since the process started, or 0 when the query fails; a difference of two readings shows
// only growth above the earlier peak.
std::size_t PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize;
}

// For example, 52428800 bytes give 50.0.
double Mb(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Writes the model in pieces, so that making it costs little memory.
class ModelWriter {
 public:
  // Exclusive write access, replacing any existing file; failure exits with status 1.
  explicit ModelWriter(const std::wstring& path) {
    file_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot write the model\n");
      std::exit(1);
    }
  }
  // Writes whatever is still buffered, including the closing text WriteModel appends last.
  ~ModelWriter() {
    Flush();
    CloseHandle(file_);
  }

  // Numbers entities from 1 in call order and returns the number for Ref: the first call writes
  // "#1=IFCOWNERHISTORY(...);". Flushing past 1 MiB keeps the buffer near that size.
  std::uint64_t Line(const std::string& entity, const std::string& args) {
    const std::uint64_t id = ++last_;
    buffer_ += "#" + std::to_string(id) + "=" + entity + "(" + args + ");\n";
    if (buffer_.size() > (1u << 20)) Flush();
    return id;
  }
  void Text(const std::string& text) { buffer_ += text; }
  // Flushed plus buffered bytes: the size the file will have, which WriteModel compares with its
  // target.
  std::uint64_t Written() const { return written_ + buffer_.size(); }

  // A GlobalId made from a number, in the 64 characters GlobalIds use.
  std::string Guid() {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$";
    std::string guid(22, '0');
    // Consecutive counters are multiplied to spread them, then written in base 64 from the right,
    // with unfilled leading positions left '0'. The first call gives n = 2654435761, whose lowest
    // digit is 2654435761 % 64 = 49. The result is quoted as a STEP string.
    std::uint64_t n = ++guids_ * 2654435761u;
    for (int i = 21; i >= 0 && n; --i, n /= 64) guid[static_cast<std::size_t>(i)] = digits[n % 64];
    return "'" + guid + "'";
  }

 private:
  void Flush() {
    DWORD done = 0;
    if (!buffer_.empty()) WriteFile(file_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &done, nullptr);
    // written_ grows before the buffer is cleared, so Written stays the same across a flush.
    written_ += buffer_.size();
    buffer_.clear();
  }

  HANDLE file_;
  std::string buffer_;
  // Number of the last entity written.
  std::uint64_t last_ = 0;
  std::uint64_t guids_ = 0;
  std::uint64_t written_ = 0;
};

// Id 12 becomes "#12".
std::string Ref(std::uint64_t id) { return "#" + std::to_string(id); }

// {3, 4} becomes "(#3,#4)"; an empty list becomes "()".
std::string Refs(const std::vector<std::uint64_t>& ids) {
  std::string text = "(";
  for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + Ref(ids[i]);
  return text + ")";
}

// Writes a model of about megabytes MB; returns the number of elements.
int WriteModel(const std::wstring& path, std::size_t megabytes) {
  ModelWriter w(path);
  w.Text("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [ReferenceView_V1.2]'),'2;1');\n"
         "FILE_NAME('C:\\Modelos\\grande.ifc','2026-12-14T10:00:00',('Generador'),(''),'benchmark','benchmark','');\n"
         "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n");
  // One origin placement with z up and x east, one context and one local placement, shared by
  // every element below; project, site and building are tied by the two aggregates.
  const auto owner = w.Line("IFCOWNERHISTORY", "$,$,$,.ADDED.,$,$,$,0");
  const auto origin = w.Line("IFCCARTESIANPOINT", "(0.,0.,0.)");
  const auto up = w.Line("IFCDIRECTION", "(0.,0.,1.)");
  const auto east = w.Line("IFCDIRECTION", "(1.,0.,0.)");
  const auto axes = w.Line("IFCAXIS2PLACEMENT3D", Ref(origin) + "," + Ref(up) + "," + Ref(east));
  const auto context = w.Line("IFCGEOMETRICREPRESENTATIONCONTEXT", "$,'Model',3,1.E-05," + Ref(axes) + ",$");
  const auto place = w.Line("IFCLOCALPLACEMENT", "$," + Ref(axes));
  const auto project = w.Line("IFCPROJECT", w.Guid() + "," + Ref(owner) + ",'Proyecto grande',$,$,$,$,(" +
                                                Ref(context) + "),$");
  const auto site = w.Line("IFCSITE", w.Guid() + "," + Ref(owner) + ",'Solar',$,$," + Ref(place) +
                                          ",$,$,.ELEMENT.,$,$,$,$,$");
  const auto building = w.Line("IFCBUILDING", w.Guid() + "," + Ref(owner) + ",'Edificio',$,$," + Ref(place) +
                                                  ",$,$,.ELEMENT.,$,$,$");
  w.Line("IFCRELAGGREGATES", w.Guid() + "," + Ref(owner) + ",$,$," + Ref(project) + ",(" + Ref(site) + ")");
  w.Line("IFCRELAGGREGATES", w.Guid() + "," + Ref(owner) + ",$,$," + Ref(site) + ",(" + Ref(building) + ")");

  // 50 gives 52428800 bytes.
  const std::size_t target = megabytes << 20;
  const char* kinds[][3] = {{"IFCCOLUMN", "Pilar", ".COLUMN."},
                            {"IFCBEAM", "Viga", ".BEAM."},
                            {"IFCWALL", "Muro", ".SOLIDWALL."},
                            {"IFCSLAB", "Forjado", ".FLOOR."}};
  int elements = 0;
  std::vector<std::uint64_t> storeys;
  // Both loops check the size, so the last storey may be partial and the file passes the target by
  // at most one element's lines plus the closing lines. A target of 0 writes no storey, and the
  // final aggregate gets "()".
  while (w.Written() < target) {
    const auto storey = w.Line("IFCBUILDINGSTOREY", w.Guid() + "," + Ref(owner) + ",'Planta " +
                                                        std::to_string(storeys.size()) + "',$,$," + Ref(place) +
                                                        ",$,$,.ELEMENT.," + std::to_string(storeys.size() * 3000) +
                                                        ".");
    storeys.push_back(storey);
    std::vector<std::uint64_t> contained;
    for (int n = 0; n < 2500 && w.Written() < target; ++n, ++elements) {
      // Kinds cycle column, beam, wall and slab.
      const auto& kind = kinds[elements % 4];
      // A 100 by 100 grid at 6000 spacing: element 250 sits at x = 300000, y = 12000, and
      // positions repeat every 10000 elements.
      const double x = (elements % 100) * 6000.0;
      const double y = (elements / 100 % 100) * 6000.0;
      std::vector<std::uint64_t> corners;
      for (int c = 0; c < 8; ++c) {
        // c = 0 gives (-150, -150), c = 4 gives (0, 0) and c = 7 gives (0, 150); to_string writes
        // six decimals.
        corners.push_back(w.Line("IFCCARTESIANPOINT", "(" + std::to_string(c % 3 * 150.0 - 150.0) + "," +
                                                          std::to_string(c / 3 * 150.0 - 150.0) + ")"));
      }
      // Repeating the first point closes the polyline, giving 9 points.
      corners.push_back(corners.front());
      const auto outline = w.Line("IFCPOLYLINE", Refs(corners));
      const auto profile = w.Line("IFCARBITRARYCLOSEDPROFILEDEF", ".AREA.,$," + Ref(outline));
      const auto at = w.Line("IFCCARTESIANPOINT", "(" + std::to_string(x) + "," + std::to_string(y) + ",0.)");
      const auto frame = w.Line("IFCAXIS2PLACEMENT3D", Ref(at) + "," + Ref(up) + "," + Ref(east));
      const auto local = w.Line("IFCLOCALPLACEMENT", Ref(place) + "," + Ref(frame));
      const auto solid = w.Line("IFCEXTRUDEDAREASOLID", Ref(profile) + "," + Ref(axes) + "," + Ref(up) + ",3000.");
      const auto body = w.Line("IFCSHAPEREPRESENTATION", Ref(context) + ",'Body','SweptSolid',(" + Ref(solid) + ")");
      const auto shape = w.Line("IFCPRODUCTDEFINITIONSHAPE", "$,$,(" + Ref(body) + ")");
      // First letter of the kind's name plus the count, for example "P-0" for the first column.
      const std::string tag = std::string(kind[1]).substr(0, 1) + "-" + std::to_string(elements);
      const auto element = w.Line(kind[0], w.Guid() + "," + Ref(owner) + ",'" + kind[1] + " " + tag +
                                               "',$,'HA-25'," + Ref(local) + "," + Ref(shape) + ",'" + tag + "'," +
                                               kind[2]);
      contained.push_back(element);
      const std::vector<std::uint64_t> values = {
          w.Line("IFCPROPERTYSINGLEVALUE", "'Reference',$,IFCIDENTIFIER('HA-25 30x30'),$"),
          w.Line("IFCPROPERTYSINGLEVALUE", "'LoadBearing',$,IFCBOOLEAN(.T.),$"),
          w.Line("IFCPROPERTYSINGLEVALUE", "'IsExternal',$,IFCBOOLEAN(.F.),$"),
          w.Line("IFCPROPERTYSINGLEVALUE", "'FireRating',$,IFCLABEL('R 90'),$"),
          w.Line("IFCPROPERTYSINGLEVALUE", "'Material',$,IFCLABEL('Hormig\\X2\\00F3\\X0\\n armado'),$"),
          w.Line("IFCPROPERTYSINGLEVALUE", "'A\\X2\\00F1\\X0\\o',$,IFCINTEGER(1968),$"),
      };
      const auto pset = w.Line("IFCPROPERTYSET", w.Guid() + "," + Ref(owner) + ",'Pset_Common',$," + Refs(values));
      const std::vector<std::uint64_t> quantities = {
          w.Line("IFCQUANTITYLENGTH", "'Length',$,$,3000.,$"),
          w.Line("IFCQUANTITYAREA", "'CrossSectionArea',$,$,0.09,$"),
          w.Line("IFCQUANTITYVOLUME", "'NetVolume',$,$,0.27,$"),
      };
      const auto qto = w.Line("IFCELEMENTQUANTITY", w.Guid() + "," + Ref(owner) + ",'Qto_BaseQuantities',$,$," +
                                                        Refs(quantities));
      // One relation per element links both the property set and the quantity set.
      w.Line("IFCRELDEFINESBYPROPERTIES",
             w.Guid() + "," + Ref(owner) + ",$,$,(" + Ref(element) + "),(" + Ref(pset) + "," + Ref(qto) + ")");
    }
    w.Line("IFCRELCONTAINEDINSPATIALSTRUCTURE", w.Guid() + "," + Ref(owner) + ",$,$," + Refs(contained) + "," +
                                                    Ref(storey));
  }
  // Written after the last storey, so it lists every storey; the writer's destructor flushes it
  // when w leaves scope.
  w.Line("IFCRELAGGREGATES", w.Guid() + "," + Ref(owner) + ",$,$," + Ref(building) + "," + Refs(storeys));
  w.Text("ENDSEC;\nEND-ISO-10303-21;\n");
  return elements;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument gives 0, and then only the header entities are written.
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  ScratchFolder scratch;
  const std::wstring path = scratch / L"grande.ifc";
  const int written = WriteModel(path, megabytes);  // streamed: the peaks below are the load's

  const std::size_t heapBefore = heapLive;
  // Resetting the peak to the current live count makes heapPeak minus heapBefore the load's own
  // peak.
  heapPeak = heapBefore;
  const std::size_t workingSetBefore = PeakWorkingSet();
  {
    // The model lives in this scope, so heapModel is taken while it and result still hold their
    // memory.
    devhost::HostModel model;
    double start = Seconds();
    const devhost::IfcImportResult result = devhost::LoadIfcFile(path, model);
    const double loadTime = Seconds() - start;
    const std::size_t workingSetGrowth = PeakWorkingSet() - workingSetBefore;
    const std::size_t objects = model.Objects().size();
    const std::size_t heapPeakLoad = heapPeak - heapBefore;
    // Both heap figures are taken before ReadFileBytes, so the read's buffer does not enter them.
    const std::size_t heapModel = heapLive - heapBefore;
    start = Seconds();
    const std::size_t size = ReadFileBytes(path).size();
    const double readTime = Seconds() - start;
    std::printf("devhost model load: generated IFC4 model of %.1f MB, %d elements written\n", Mb(size), written);
    std::printf("  loaded: %zu elements, %zu spatial objects, %zu objects, %zu warnings\n", result.Elements,
                result.Spatial, objects, result.Warnings.size());
    std::printf("  load time (LoadIfcFile):        %8.3f s\n", loadTime);
    std::printf("  reading the bytes alone:        %8.3f s (%zu bytes)\n", readTime, size);
    // Ratios use the size read back from disk.
    std::printf("  heap peak during the load:      %8.1f MB = %.2f x the file (goal: under 4)\n", Mb(heapPeakLoad),
                static_cast<double>(heapPeakLoad) / static_cast<double>(size));
    std::printf("  heap held by the loaded model:  %8.1f MB = %.2f x the file\n", Mb(heapModel),
                static_cast<double>(heapModel) / static_cast<double>(size));
    std::printf("  peak working set growth:        %8.1f MB = %.2f x the file\n", Mb(workingSetGrowth),
                static_cast<double>(workingSetGrowth) / static_cast<double>(size));
  }
  return 0;
}

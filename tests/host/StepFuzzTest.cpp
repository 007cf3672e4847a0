// The STEP reader and the IFC import over mutated models: bytes flipped,
// files cut, bytes and runs of brackets inserted, pieces moved, over the
// sample model and a model as exporters write it. Every run must end in a
// model whose tree holds together or in a StepError that left the model
// empty: no crash, no other exception, no hang. The mutants come from fixed
// seeds, so a failure names one that can be made again. Each model gets
// through a minimum of them however slow the machine (a slow machine takes
// longer rather than checks less); past it, a model's run stops early,
// failing nothing, once its share of the time is spent.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <random>
#include <string>

#include "ExporterSample.h"
#include "ScratchFolder.h"
#include "devhost/model/IfcImport.h"

namespace {

using namespace devhost;

constexpr int kMutantsPerModel = 20000;
constexpr int kMinimumMutantsPerModel = 5000;
constexpr ULONGLONG kBudgetPerModelMs = 30000;

// Bytes that mean something to the reader, besides random ones.
const char kTelling[] = "()'\\#;,$*.=\"/ \n0Ee+-XS\xEF\xBB\xBF\xC3\x80\xFF";

class Mutator {
 public:
  explicit Mutator(unsigned seed) : random_(seed) {}

  std::string Mutate(std::string text) {
    const int changes = Below(3) + 1;
    for (int i = 0; i < changes; ++i) Change(text);
    return text;
  }

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  std::size_t Position(const std::string& text) { return text.empty() ? 0 : random_() % (text.size() + 1); }
  char AnyByte() {
    if (Below(2)) return kTelling[Below(sizeof kTelling - 1)];
    return static_cast<char>(Below(256));
  }

  void Change(std::string& text) {
    const std::size_t at = Position(text);
    switch (Below(6)) {
      case 0:  // flip a few bytes
        for (int n = Below(8) + 1; n > 0 && !text.empty(); --n) text[random_() % text.size()] = AnyByte();
        break;
      case 1:  // cut off
        text.resize(at);
        break;
      case 2:  // insert a few bytes
        for (int n = Below(16) + 1; n > 0; --n) text.insert(at, 1, AnyByte());
        break;
      case 3:  // insert a run of one bracket or quote, up to deep nesting
        text.insert(at, static_cast<std::size_t>(Below(Below(2) ? 20 : 20000) + 1), "(()')"[Below(5)]);
        break;
      case 4:  // delete a piece
        text.erase(at, static_cast<std::size_t>(Below(64)));
        break;
      default: {  // copy a piece elsewhere
        const std::size_t from = Position(text);
        const std::string piece = text.substr(from, static_cast<std::size_t>(Below(200)));
        text.insert(Position(text), piece);
        break;
      }
    }
  }

  std::mt19937 random_;
};

int modelsRead = 0;
int errorsRead = 0;

// Runs one mutant; false with a failure recorded when it ends badly.
bool ReadMutant(const std::string& text, const std::string& name) {
  HostModel model;
  try {
    ImportIfc(ParseStepFile(text), model);
  } catch (const StepError& error) {
    ++errorsRead;
    EXPECT_NE(std::string(error.what()), "") << name;
    EXPECT_TRUE(model.Objects().empty()) << name << ": " << error.what();
    return model.Objects().empty();
  } catch (const std::exception& error) {
    ADD_FAILURE() << name << ": " << error.what();
    return false;
  }
  ++modelsRead;
  for (const ModelObject& object : model.Objects()) {
    for (const ObjectId child : object.Children) {
      if (!model.Find(child)) {
        ADD_FAILURE() << name << ": object " << object.Id << " has a child " << child << " that does not exist";
        return false;
      }
    }
  }
  return true;
}

TEST(StepFuzz, MutatedModelsEndInAModelOrAnError) {
  const std::string models[] = {ReadFileBytes(ExecutableFolder() + L"\\samples\\edificio.ifc"), kExporterSample};
  for (std::size_t m = 0; m < std::size(models); ++m) {
    ASSERT_TRUE(ReadMutant(models[m], "model " + std::to_string(m) + " unchanged"));
    const ULONGLONG start = GetTickCount64();
    modelsRead = errorsRead = 0;
    int runs = 0;
    for (int seed = 1; seed <= kMutantsPerModel; ++seed) {
      if (seed > kMinimumMutantsPerModel && GetTickCount64() - start > kBudgetPerModelMs) break;
      const std::string name = "model " + std::to_string(m) + ", seed " + std::to_string(seed);
      ++runs;
      if (!ReadMutant(Mutator(static_cast<unsigned>(seed)).Mutate(models[m]), name)) return;
    }
    std::printf("model %zu: %d mutants read in %llu ms: %d models, %d errors\n", m, runs, GetTickCount64() - start,
                modelsRead, errorsRead);
  }
}

}  // namespace

// libFuzzer target: the GIS driver's open-and-read path on arbitrary files.
// The input is split into IN.NDX, IN.LSF and IN.NOD as for the data base
// target (two bytes of length before the index part, two before the
// coordinate part, the node file the rest), so that target's corpus seeds
// this one. The data base is opened through GDAL with the KESTREL driver
// alone, and everything a GIS asks of it is read: each layer's count and
// extent, every feature, random reads at and past the ends, a spatial filter. What must never
// happen is a crash, a sanitizer report, a hang, runaway memory, or a change
// to the files read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "data_base_split.h"
#include "fuzz_main.h"
#include "gis/driver.h"

namespace {

using Bytes = std::vector<std::uint8_t>;



void writeFile(const char* name, const Bytes& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes readFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void readLayer(OGRLayer& layer) {
  GIntBig count = layer.GetFeatureCount(TRUE);
  OGREnvelope extent;
  (void)layer.GetExtent(&extent, TRUE);
  for (const auto& feature : layer) (void)feature->GetGeometryRef();
  for (GIntBig fid : {GIntBig{-1}, GIntBig{0}, GIntBig{1}, count, count + 1}) {
    OGRFeatureUniquePtr feature(layer.GetFeature(fid));
  }
  if (layer.SetNextByIndex(count / 2) == OGRERR_NONE) OGRFeatureUniquePtr(layer.GetNextFeature());
  // Through the spatial index: a filter on the lower left quarter of the extent.
  if (layer.GetExtent(&extent, TRUE) == OGRERR_NONE) {
    layer.SetSpatialFilterRect(extent.MinX, extent.MinY, (extent.MinX + extent.MaxX) / 2,
                               (extent.MinY + extent.MaxY) / 2);
    for (const auto& feature : layer) (void)feature->GetGeometryRef();
    layer.SetSpatialFilter(nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kestrel::fuzz::enterScratchDirectory(argc, argv);
  kestrel::gis::registerKestrelDriver();
  CPLSetErrorHandler(CPLQuietErrorHandler);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input(data, size);
  const char* const names[] = {"IN.NDX", "IN.LSF", "IN.NOD"};
  kestrel::fuzz::DataBaseParts split = kestrel::fuzz::splitDataBase(input);
  const Bytes parts[] = {{split.index.begin(), split.index.end()},
                         {split.coordinates.begin(), split.coordinates.end()},
                         {split.nodes.begin(), split.nodes.end()}};
  int files = kestrel::fuzz::runConditionsOf(input).nodeFileLeftOut ? 2 : 3;
  for (int i = 0; i < files; ++i) writeFile(names[i], parts[i]);
  if (files == 2) std::remove(names[2]);
  {
    const char* const drivers[] = {"KESTREL", nullptr};
    GDALDatasetUniquePtr dataset(GDALDataset::Open("IN.NDX", GDAL_OF_VECTOR, drivers));
    if (dataset) {
      for (OGRLayer* layer : dataset->GetLayers()) readLayer(*layer);
    }
  }
  // A reader that changed a file it only reads has damaged the user's data.
  for (int i = 0; i < files; ++i) {
    if (readFile(names[i]) != parts[i]) std::abort();
  }
  if (files == 2 && std::ifstream(names[2])) std::abort();
  return 0;
}

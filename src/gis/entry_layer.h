// A layer of the entries of one code class (or of the open pieces of polygon
// outlines), read from the files on demand: the feature id is the entry
// number. A sequential read runs forward through the files in long pieces;
// a spatial filter reads only the entries whose box meets it; random reads
// read one entry each.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <ogrsf_frmts.h>

#include "gis/read_layer.h"

#include "gis/entry_reader.h"
#include "gis/error_boundary.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

class ReadDataSet;

class EntryLayerReader final : public ReadLayer, public OGRGetNextFeatureThroughRaw<EntryLayerReader> {
  DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(EntryLayerReader)

 public:
  EntryLayerReader(ReadDataSet& dataset, EntryLayer layer, OGRwkbGeometryType geometryType);
  ~EntryLayerReader() override;

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }
  void ResetReading() override;
  OGRFeature* GetNextRawFeature();
  OGRFeature* GetFeature(GIntBig fid) override;
  OGRErr SetNextByIndex(GIntBig index) override;
  GIntBig GetFeatureCount(int force) override;
  OGRErr GetExtent(OGREnvelope* extent, int force) override;
  OGRErr GetExtent(int geometryField, OGREnvelope* extent, int force) override;
  void SetSpatialFilter(OGRGeometry* filter) override;
  void SetSpatialFilter(int geometryField, OGRGeometry* filter) override;
  int TestCapability(const char* capability) override;

 private:
  bool filtered() const { return m_poFilterGeom != nullptr || m_poAttrQuery != nullptr; }
  // The entries whose box meets the spatial filter, when it is set; false
  // when the data base could not be catalogued (the error is reported).
  bool findCandidates();
  OGRFeature* featureOf(std::uint32_t k, EntryReader& reader);
  EntryReader* readerOf(std::unique_ptr<EntryReader>& reader, EntryReader::Reach reach);

  EntryLayer layer_;
  OGRFeatureDefn* definition_;
  std::uint32_t next_ = 1;  // the entry number a sequential read looks at next
  std::vector<std::uint32_t> candidates_;
  std::size_t nextCandidate_ = 0;
  bool candidatesFound_ = false;
  std::unique_ptr<EntryReader> sequential_;
  std::unique_ptr<EntryReader> single_;
  Place place_;
  std::vector<Position> positions_;
  std::vector<OGRRawPoint> points_;
};

}  // namespace kestrel::gis

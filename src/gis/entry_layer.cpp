/*
 * Serves one layer of entries to OGR, building features from the files as they are asked for. The
 * data set's catalogue says which entries the layer shows and gives the unfiltered count and the
 * extent. A sequential read walks the entry numbers in next_ or, under a spatial filter, the
 * candidate list; both paths and GetFeature end in featureOf, which reads inside runGuarded and
 * returns null for an entry it cannot give. The two readers are opened on first use and kept, one
 * for long runs and one for single entries.
 */
#include "gis/entry_layer.h"

#include "gis/entry_geometry.h"
#include "gis/read_dataset.h"

namespace kestrel::gis {

namespace {

// The values must follow the order of the addField calls in the constructor. The closed field
// comes last because only some layers have it, so the other indices hold with or without it.
enum FieldIndex { kEntryIndex, kCodeIndex, kValueAIndex, kValueBIndex, kClosedIndex };

// A filter that leaves fewer than one entry in this many is read entry by entry.
constexpr std::uint64_t kSparseCandidates = 16;

void addField(OGRFeatureDefn& definition, const char* name, OGRFieldType type,
              OGRFieldSubType subType = OFSTNone) {
  OGRFieldDefn field(name, type);
  field.SetSubType(subType);
  definition.AddFieldDefn(&field);
}

}  // namespace

EntryLayerReader::EntryLayerReader(ReadDataSet& dataset, EntryLayer layer, OGRwkbGeometryType geometryType)
    : ReadLayer(dataset), layer_(layer), definition_(new OGRFeatureDefn(layerName(layer))) {
  // OGR definitions start with a reference count of zero; this reference is the layer's own,
  // features add theirs, and the destructor's Release gives it back.
  definition_->Reference();
  definition_->SetGeomType(geometryType);
  definition_->GetGeomFieldDefn(0)->SetSpatialRef(dataset.spatialReference());
  addField(*definition_, kEntryField, OFTInteger);
  addField(*definition_, kCodeField, OFTReal);
  addField(*definition_, kValueAField, OFTReal);
  addField(*definition_, kValueBField, OFTReal);
  if (hasClosedField(layer)) addField(*definition_, kClosedField, OFTInteger, OFSTBoolean);
  SetDescription(definition_->GetName());
}

EntryLayerReader::~EntryLayerReader() { definition_->Release(); }

EntryReader* EntryLayerReader::readerOf(std::unique_ptr<EntryReader>& reader, EntryReader::Reach reach) {
  // A failed opening is reported and leaves the pointer empty, so the caller gets null and the
  // next call tries again.
  if (!reader) {
    Place place{dataset_.source().paths.index};
    runGuarded(place, [&] { reader = std::make_unique<EntryReader>(dataset_.source(), reach); });
  }
  return reader.get();
}

// Null means either a reported failure or a damaged entry passed over with a warning;
// GetNextRawFeature then goes on to the next entry. Otherwise the caller owns the feature.
OGRFeature* EntryLayerReader::featureOf(std::uint32_t k, EntryReader& reader) {
  const DataBaseSource& source = dataset_.source();
  place_.file.assign(source.paths.index);  // its memory used again, feature after feature
  place_.entry = long(k);
  place_.during = nullptr;
  EntryRecord record;
  bool read = false;
  bool completed = runGuarded(place_, [&] {
    record = reader.entry(k);
    // The catalogue shows only entries that hold their records; the files
    // may have changed since.
    EntryRecords held = reader.records(record);
    if (!held.held()) {
      CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: entry %u: %s: the entry is passed over",
               place_.file.c_str(), k, entryFaultText(held.fault, record, source.coordinates).c_str());
      return;
    }
    // From here a failure concerns the coordinate file, so the message must name that one instead
    // of the index.
    place_.file = source.paths.coordinates;
    reader.positions(held, positions_);
    read = true;
  });
  if (!completed || !read) return nullptr;
  auto feature = std::make_unique<OGRFeature>(definition_);
  feature->SetFID(k);
  feature->SetField(kEntryIndex, static_cast<int>(k));
  feature->SetField(kCodeIndex, double(record.code));
  feature->SetField(kValueAIndex, double(record.valueA));
  feature->SetField(kValueBIndex, double(record.valueB));
  if (hasClosedField(layer_)) feature->SetField(kClosedIndex, repeatsFirstPosition(positions_) ? 1 : 0);
  // An entry without positions has no geometry: an empty point or line is
  // one that not every reader takes.
  if (positions_.empty()) return feature.release();
  std::unique_ptr<OGRGeometry> geometry = entryGeometry(layer_, definition_->GetGeomType(), positions_, points_);
  geometry->assignSpatialReference(dataset_.spatialReference());
  feature->SetGeometryDirectly(geometry.release());
  return feature.release();
}

void EntryLayerReader::ResetReading() {
  next_ = 1;
  nextCandidate_ = 0;
}

bool EntryLayerReader::findCandidates() {
  // The list is built once for a filter and used again after a rewind; ResetReading only moves
  // nextCandidate_ back.
  if (candidatesFound_) return true;
  const EntryCatalogue* catalogue = dataset_.catalogue();
  if (catalogue == nullptr) return false;
  entriesMeeting(*catalogue, layer_, m_sFilterEnvelope, candidates_);
  candidatesFound_ = true;
  nextCandidate_ = 0;
  return true;
}

// Only boxes are compared with the spatial filter here; the exact geometry test and the attribute
// query are applied by OGR's GetNextFeature built on this method.
OGRFeature* EntryLayerReader::GetNextRawFeature() {
  const EntryCatalogue* catalogue = dataset_.catalogue();
  EntryReader* reader = readerOf(sequential_, EntryReader::Reach::kLongRuns);
  if (catalogue == nullptr || reader == nullptr) return nullptr;
  if (m_poFilterGeom != nullptr) {
    if (!findCandidates()) return nullptr;
    // Few entries scattered through the files are read one by one; many, in
    // the long pieces of a sequential read.
    std::uint64_t shown = catalogue->counts[std::size_t(layerIndex(layer_))];
    // With 1000 entries shown, 62 candidates give 992 and are read singly; 63 give 1008 and use
    // the long runs.
    if (candidates_.size() * kSparseCandidates < shown) reader = readerOf(single_, EntryReader::Reach::kSingleEntries);
    if (reader == nullptr) return nullptr;
    while (nextCandidate_ < candidates_.size()) {
      if (OGRFeature* feature = featureOf(candidates_[nextCandidate_++], *reader)) return feature;
    }
    return nullptr;
  }
  while (next_ <= catalogue->entries()) {
    std::uint32_t k = next_++;
    if (!catalogue->shows(layer_, k)) continue;
    if (OGRFeature* feature = featureOf(k, *reader)) return feature;
  }
  return nullptr;
}

OGRFeature* EntryLayerReader::GetFeature(GIntBig fid) {
  const EntryCatalogue* catalogue = dataset_.catalogue();
  if (catalogue == nullptr || !catalogue->shows(layer_, fid)) return nullptr;
  EntryReader* reader = readerOf(single_, EntryReader::Reach::kSingleEntries);
  return reader == nullptr ? nullptr : featureOf(static_cast<std::uint32_t>(fid), *reader);
}

OGRErr EntryLayerReader::SetNextByIndex(GIntBig index) {
  const EntryCatalogue* catalogue = dataset_.catalogue();
  // Under a filter the position of a feature is known only by reading, so the base class steps
  // there.
  if (filtered() || catalogue == nullptr) return OGRLayer::SetNextByIndex(index);
  if (index < 0 || std::uint64_t(index) > catalogue->counts[std::size_t(layerIndex(layer_))]) return OGRERR_FAILURE;
  std::uint32_t k = 1;
  // If the layer shows entries 2, 5 and 9, index 1 passes 2 and stops at 5, which becomes next_.
  for (GIntBig passed = 0; k <= catalogue->entries(); ++k) {
    if (catalogue->shows(layer_, k) && passed++ == index) break;
  }
  next_ = k;
  return OGRERR_NONE;
}

GIntBig EntryLayerReader::GetFeatureCount(int force) {
  const EntryCatalogue* catalogue = dataset_.catalogue();
  if (filtered() || catalogue == nullptr) return OGRLayer::GetFeatureCount(force);
  return static_cast<GIntBig>(catalogue->counts[std::size_t(layerIndex(layer_))]);
}

OGRErr EntryLayerReader::GetExtent(OGREnvelope* extent, int) {
  const EntryCatalogue* catalogue = dataset_.catalogue();
  if (catalogue == nullptr) return OGRERR_FAILURE;
  const std::optional<OGREnvelope>& mine = catalogue->extents[std::size_t(layerIndex(layer_))];
  if (!mine) return OGRERR_FAILURE;
  *extent = *mine;
  return OGRERR_NONE;
}

OGRErr EntryLayerReader::GetExtent(int geometryField, OGREnvelope* extent, int force) {
  if (geometryField == 0) return GetExtent(extent, force);
  return OGRLayer::GetExtent(geometryField, extent, force);
}

void EntryLayerReader::SetSpatialFilter(OGRGeometry* filter) {
  OGRLayer::SetSpatialFilter(filter);
  // The candidates belong to the old filter; the next filtered read finds them anew.
  candidatesFound_ = false;
  nextCandidate_ = 0;
}

void EntryLayerReader::SetSpatialFilter(int geometryField, OGRGeometry* filter) {
  OGRLayer::SetSpatialFilter(geometryField, filter);
  candidatesFound_ = false;
  nextCandidate_ = 0;
}

int EntryLayerReader::TestCapability(const char* capability) {
  if (EQUAL(capability, OLCRandomRead) || EQUAL(capability, OLCFastSpatialFilter)) return TRUE;
  // The catalogue answers both only while no filter is set; with one, the base class has to read
  // features.
  if (EQUAL(capability, OLCFastFeatureCount) || EQUAL(capability, OLCFastSetNextByIndex)) return !filtered();
  if (EQUAL(capability, OLCFastGetExtent)) return TRUE;  // worked out with the layer list
  return FALSE;
}

}  // namespace kestrel::gis

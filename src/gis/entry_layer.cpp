/*
 * Serves the catalogued entries of one layer as OGR features, reading the files anew for each
 * feature. Sequential reads, reads by feature id and the extent go through readEntryAndPositions,
 * which leaves its result in record_ and positions_ to be used before the next read overwrites it.
 * The list of entry numbers gives the reading order and the unfiltered count; with a filter set,
 * counting and positioning fall back on OGRLayer.
 */
#include "gis/entry_layer.h"

#include <algorithm>

#include "database/record_routines.h"
#include "gis/entry_check.h"
#include "gis/entry_geometry.h"

namespace kestrel::gis {

namespace {

// The values are field positions, so they must follow the order of the addField calls in the
// constructor. The polygon layer alone has a field at kClosedIndex.
enum FieldIndex { kEntryIndex, kCodeIndex, kValueAIndex, kValueBIndex, kClosedIndex };

void addField(OGRFeatureDefn& definition, const char* name, OGRFieldType type,
              OGRFieldSubType subType = OFSTNone) {
  OGRFieldDefn field(name, type);
  field.SetSubType(subType);
  definition.AddFieldDefn(&field);
}

}  // namespace

EntryLayerReader::EntryLayerReader(GDALDataset& dataset, DataBase& db, EntryLayer layer,
                                   OGRwkbGeometryType geometryType, const std::vector<std::uint32_t>& entries)
    : dataset_(dataset), db_(db), layer_(layer), entries_(entries), definition_(new OGRFeatureDefn(layerName(layer))) {
  // The definition is reference counted: the layer holds this reference until its destructor, and
  // features hold their own, so a feature can outlive the layer.
  definition_->Reference();
  definition_->SetGeomType(geometryType);
  addField(*definition_, kEntryField, OFTInteger);
  addField(*definition_, kCodeField, OFTReal);
  addField(*definition_, kValueAField, OFTReal);
  addField(*definition_, kValueBField, OFTReal);
  if (layer == EntryLayer::kPolygons) addField(*definition_, kClosedField, OFTInteger, OFSTBoolean);
  SetDescription(definition_->GetName());
}

EntryLayerReader::~EntryLayerReader() { definition_->Release(); }

bool EntryLayerReader::readEntryAndPositions(std::uint32_t k) {
  bool read = false;
  place_ = {db_.paths().index, long(k)};
  bool completed = runGuarded(place_, [&] {
    DataBaseFiles files = db_.files();
    record_ = readEntry(files, float(k));
    // The entry passed this check when catalogued, but the files can have changed since, so it is
    // checked again before its positions are read.
    EntryCheck check = checkEntry(record_, db_.files().coordinates.wholeRecords());
    if (check.fault != EntryFault::kNone) {
      CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: entry %u: %s", place_.file.c_str(), k,
               faultText(check.fault, record_, db_.files().coordinates.wholeRecords()).c_str());
      return;
    }
    // From here on a failure belongs to the coordinate file.
    place_.file = db_.paths().coordinates;
    positions_.resize(std::size_t(check.count));
    for (int j = 1; j <= check.count; ++j) {
      // The sum is taken in singles in the same order as in checkEntry, so the records read are
      // those it tested: firstRecord 5 with a count of 3 reads 5, 6 and 7.
      positions_[std::size_t(j - 1)] = readPosition(files, (record_.firstRecord + float(j)) - 1.0f);
    }
    read = true;
  });
  return completed && read;
}

OGRFeature* EntryLayerReader::featureOf(std::uint32_t k) {
  if (!readEntryAndPositions(k)) return nullptr;
  auto feature = std::make_unique<OGRFeature>(definition_);
  feature->SetFID(k);
  feature->SetField(kEntryIndex, static_cast<int>(k));
  feature->SetField(kCodeIndex, double(record_.code));
  feature->SetField(kValueAIndex, double(record_.valueA));
  feature->SetField(kValueBIndex, double(record_.valueB));
  if (layer_ == EntryLayer::kPolygons) feature->SetField(kClosedIndex, repeatsFirstPosition(positions_) ? 1 : 0);
  feature->SetGeometryDirectly(entryGeometry(layer_, definition_->GetGeomType(), positions_).release());
  return feature.release();
}

OGRFeature* EntryLayerReader::GetNextRawFeature() {
  while (next_ < entries_.size()) {
    // next_ moves on before the read, so an entry that cannot be read is passed over and not tried
    // again.
    if (OGRFeature* feature = featureOf(entries_[next_++])) return feature;
  }
  return nullptr;
}

OGRFeature* EntryLayerReader::GetFeature(GIntBig fid) {
  // The comparison is made in 64 bits, so a negative or too large id is not found and the cast
  // below loses nothing.
  if (!std::binary_search(entries_.begin(), entries_.end(), fid)) return nullptr;
  return featureOf(static_cast<std::uint32_t>(fid));
}

OGRErr EntryLayerReader::SetNextByIndex(GIntBig index) {
  // With a filter the index counts matching features, so a place in entries_ would be the wrong
  // one.
  if (filtered()) return OGRLayer::SetNextByIndex(index);
  if (index < 0 || std::uint64_t(index) > entries_.size()) return OGRERR_FAILURE;
  next_ = std::size_t(index);
  return OGRERR_NONE;
}

GIntBig EntryLayerReader::GetFeatureCount(int force) {
  if (filtered()) return OGRLayer::GetFeatureCount(force);
  return static_cast<GIntBig>(entries_.size());
}

// Reads the positions of the whole layer, whatever filter is set, and so refuses without force. It
// leaves next_ alone, so a sequential read under way keeps its place, and writes extent only on
// success.
OGRErr EntryLayerReader::GetExtent(OGREnvelope* extent, int force) {
  if (!force) return OGRERR_FAILURE;
  OGREnvelope all;
  bool any = false;
  for (std::uint32_t k : entries_) {
    if (!readEntryAndPositions(k)) continue;
    for (Position p : positions_) all.Merge(p.x, p.y);
    any = any || !positions_.empty();
  }
  if (!any) return OGRERR_FAILURE;
  *extent = all;
  return OGRERR_NONE;
}

OGRErr EntryLayerReader::GetExtent(int geometryField, OGREnvelope* extent, int force) {
  if (geometryField == 0) return GetExtent(extent, force);
  return OGRLayer::GetExtent(geometryField, extent, force);
}

int EntryLayerReader::TestCapability(const char* capability) {
  if (EQUAL(capability, OLCRandomRead)) return TRUE;
  if (EQUAL(capability, OLCFastFeatureCount) || EQUAL(capability, OLCFastSetNextByIndex)) return !filtered();
  return FALSE;
}

}  // namespace kestrel::gis

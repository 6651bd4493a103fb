/*
 * Turns an OGR feature into the entries to write, or says why it cannot. featureEntries settles in
 * order whether there is anything to write, which code applies, the two values, and whether the
 * geometry type suits the code's class; only then does PartReader walk the geometry and append its
 * parts, one for each entry. Reasons for a refusal go into why, and losses that do not stop the
 * write go into notes.
 */
#include "gis/feature_entries.h"

#include <cmath>

#include <ogr_geometry.h>

#include "database/code_class.h"
#include "errors/message_number.h"
#include "gis/header_text.h"
#include "gis/layer_schema.h"

namespace kestrel::gis {

namespace {

constexpr std::size_t kMostPositions = 32767;  // positionCount is a 16-bit integer
constexpr const char* kOutsideRange = " lies outside the magnitudes a data base works with (below 2^125)";

const char* className(CodeClass codeClass) {
  switch (codeClass) {
    case CodeClass::kLine: return "a line code";
    case CodeClass::kSinglePosition: return "a single-position code";
    case CodeClass::kMultiPosition: return "a position-set code";
    case CodeClass::kPolygon: return "a polygon code";
    case CodeClass::kText: return "a text code";
    case CodeClass::kNone: break;
  }
  return "a code of no class";
}

// Goes by the flattened type, so Z and M variants share the code of the plain type; a type not
// listed gives no code.
std::optional<float> defaultCode(OGRwkbGeometryType type, const DefaultCodes& defaults) {
  switch (wkbFlatten(type)) {
    case wkbLineString:
    case wkbMultiLineString: return defaults.line;
    case wkbPoint: return defaults.point;
    case wkbMultiPoint: return defaults.multiPoint;
    case wkbPolygon:
    case wkbMultiPolygon: return defaults.polygon;
    default: return std::nullopt;
  }
}

// The field's value as a single; false with why when it cannot be stored.
bool singleField(const OGRFeature& feature, int index, const char* name, float& value, std::string& why) {
  // An absent or null field is no failure: value keeps what the caller put there.
  if (index < 0 || !feature.IsFieldSetAndNotNull(index)) return true;
  double read = feature.GetFieldAsDouble(index);
  std::optional<float> single = nearestStoredSingle(read);
  if (!single) {
    why = std::string("its ") + name + " " + messageNumber(read) + kOutsideRange;
    return false;
  }
  value = *single;
  return true;
}

// Which geometry types a code class takes: lines as line strings, polygons as
// polygons or as line strings (the open pieces of outlines), single or
// multi; everything else as points or multipoints.
bool suits(CodeClass codeClass, OGRwkbGeometryType type) {
  // The comparisons are with plain types, so type must already be flattened; a Z line string would
  // match nothing.
  bool lines = type == wkbLineString || type == wkbMultiLineString;
  switch (codeClass) {
    case CodeClass::kLine: return lines;
    case CodeClass::kPolygon: return lines || type == wkbPolygon || type == wkbMultiPolygon;
    default: return type == wkbPoint || type == wkbMultiPoint;
  }
}

// Walks a geometry that suits has accepted and appends its positions to parts. Reading stops with
// false and why set at the first thing an entry cannot hold; parts added before that stay in the
// list, so the list is of use only after true.
class PartReader {
 public:
  PartReader(bool dropClosingPosition, bool outerRings, std::vector<std::vector<Position>>& parts,
             FeatureNotes& notes, std::string& why)
      : dropClosingPosition_(dropClosingPosition), outerRings_(outerRings), parts_(parts), notes_(notes), why_(why) {}

  bool read(const OGRGeometry& geometry) {
    switch (wkbFlatten(geometry.getGeometryType())) {
      case wkbPoint: return point(*geometry.toPoint());
      case wkbLineString: return curve(*geometry.toLineString());
      case wkbPolygon: return polygon(*geometry.toPolygon());
      case wkbMultiPoint: return points(*geometry.toMultiPoint());
      default: return collection(*geometry.toGeometryCollection());  // multi-lines and multi-polygons
    }
  }

 private:
  bool add(std::vector<Position>& part, double x, double y) {
    std::optional<float> sx = nearestStoredSingle(x);
    std::optional<float> sy = nearestStoredSingle(y);
    if (!sx || !sy) {
      why_ = "the coordinate (" + messageNumber(x) + ", " + messageNumber(y) + ")" + kOutsideRange;
      return false;
    }
    part.push_back({*sx, *sy});
    return true;
  }
  bool fits(std::size_t count) {
    if (count <= kMostPositions) return true;
    why_ = std::to_string(count) + " positions are more than an entry holds (32767)";
    return false;
  }
  bool point(const OGRPoint& point) {
    std::vector<Position>& part = parts_.emplace_back();
    return point.IsEmpty() || add(part, point.getX(), point.getY());
  }
  bool points(const OGRMultiPoint& points) {
    // The whole multipoint is one entry, unlike a multi-line, whose members become an entry each.
    std::vector<Position>& part = parts_.emplace_back();
    if (!fits(std::size_t(points.getNumGeometries()))) return false;
    for (const OGRPoint* point : points) {
      if (!point->IsEmpty() && !add(part, point->getX(), point->getY())) return false;
    }
    return true;
  }
  bool curve(const OGRSimpleCurve& curve) {
    int count = curve.getNumPoints();
    // A ring whose entry did not repeat its first position was closed for
    // OGR, and a line of one position given it twice.
    if (dropClosingPosition_ && count >= 2 && curve.getX(0) == curve.getX(count - 1) &&
        curve.getY(0) == curve.getY(count - 1)) {
      // Points A, B, C, A become A, B, C, and A, A becomes A alone.
      --count;
    }
    // Counted after the closing position is dropped: 32768 points of a ring stored open make 32767
    // positions and fit.
    if (!fits(std::size_t(count))) return false;
    std::vector<Position>& part = parts_.emplace_back();
    part.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
      if (!add(part, curve.getX(i), curve.getY(i))) return false;
    }
    return true;
  }
  bool polygon(const OGRPolygon& polygon) {
    if (polygon.getNumInteriorRings() > 0) {
      if (!outerRings_) {
        why_ = "a polygon with holes cannot be written: an entry holds one ring (HOLES=OUTER keeps its outer ring)";
        return false;
      }
      notes_.outerRingOnly = true;
    }
    if (polygon.getExteriorRing() == nullptr) {
      // A polygon without an outer ring inside a multipolygon still makes an entry, one of no
      // position.
      parts_.emplace_back();
      return true;
    }
    return curve(*polygon.getExteriorRing());
  }
  bool collection(const OGRGeometryCollection& collection) {
    for (const OGRGeometry* part : collection) {
      if (!read(*part)) return false;
    }
    return true;
  }

  bool dropClosingPosition_;
  bool outerRings_;
  std::vector<std::vector<Position>>& parts_;
  FeatureNotes& notes_;
  std::string& why_;
};

}  // namespace

EntryFields entryFieldsOf(const OGRFeatureDefn& definition) {
  // The order must match the members of EntryFields; GetFieldIndex gives -1 for a name the layer
  // lacks.
  return {definition.GetFieldIndex(kEntryField), definition.GetFieldIndex(kCodeField),
          definition.GetFieldIndex(kValueAField), definition.GetFieldIndex(kValueBField),
          definition.GetFieldIndex(kClosedField)};
}

// Nothing here clears entries or notes, so the caller passes fresh ones for each feature; entries
// is complete only when the outcome is kEntries.
FeatureOutcome featureEntries(const OGRFeature& feature, const EntryFields& fields, const DefaultCodes& defaults,
                              OGRwkbGeometryType layerType, bool outerRings, FeatureEntries& entries,
                              FeatureNotes& notes, std::string& why) {
  const OGRGeometry* geometry = feature.GetGeometryRef();
  OGRwkbGeometryType type = geometry ? wkbFlatten(geometry->getGeometryType()) : wkbNone;
  bool fromDataBase = fields.entry >= 0 && feature.IsFieldSetAndNotNull(fields.entry);
  if (fromDataBase) {
    double number = feature.GetFieldAsDouble(fields.entry);
    // A number that is not finite is left out, yet the feature still counts as read from a data
    // base.
    if (std::isfinite(number)) entries.entryNumber = number;
  }
  bool withoutGeometry = geometry == nullptr || geometry->IsEmpty();
  if (withoutGeometry && !fromDataBase) {
    notes.withoutGeometry = true;
    return FeatureOutcome::kPassedOver;
  }
  // The feature's own code goes first. Without one the geometry's type gives the default, and the
  // layer's type is used only when the geometry is null: a line string without a code gets 1 under
  // the initial DefaultCodes.
  if (fields.code >= 0 && feature.IsFieldSetAndNotNull(fields.code)) {
    if (!singleField(feature, fields.code, kCodeField, entries.code, why)) return FeatureOutcome::kRefused;
  } else if (std::optional<float> code = defaultCode(geometry ? type : layerType, defaults)) {
    entries.code = *code;
  } else {
    why = geometry ? std::string("a ") + OGRGeometryTypeToName(type) + " cannot be written"
                   : "it has neither a code nor a geometry that gives one";
    return FeatureOutcome::kRefused;
  }
  if (!singleField(feature, fields.valueA, kValueAField, entries.valueA, why) ||
      !singleField(feature, fields.valueB, kValueBField, entries.valueB, why)) {
    return FeatureOutcome::kRefused;
  }
  // Must come before the class check, which would refuse the wkbNone of a null geometry whatever
  // the code.
  if (withoutGeometry) return FeatureOutcome::kEntries;  // one entry of no position
  CodeClass kind = codeClass(entries.code);
  if (!suits(kind, type)) {
    why = std::string("a ") + OGRGeometryTypeToName(type) + " cannot be written with code " +
          messageNumber(entries.code) + ", " + className(kind);
    return FeatureOutcome::kRefused;
  }
  notes.zOrMDropped = geometry->Is3D() || geometry->IsMeasured();
  // Only a closed field that is set and 0 drops the repeated last position; when it is unset or 1,
  // the ring is written with its closing position.
  bool storedOpen = fields.closed >= 0 && feature.IsFieldSetAndNotNull(fields.closed) &&
                    feature.GetFieldAsInteger(fields.closed) == 0;
  if (!PartReader(storedOpen, outerRings, entries.parts, notes, why).read(*geometry)) return FeatureOutcome::kRefused;
  return FeatureOutcome::kEntries;
}

}  // namespace kestrel::gis

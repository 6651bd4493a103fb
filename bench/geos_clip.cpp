// The yardstick of the whole-process trim: clips every line of a data base on
// every border entry of another with GEOS prepared geometry, as a GIS would
// (contains: kept whole; disjoint: dropped; otherwise the intersection), and
// writes the coordinates of what is kept to a file as doubles.
//
//   geos_clip INPUT BORDER OUTPUT   (data base names without extension)
#include <geos_c.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/coding.h"
#include "database/coordinate_file_format.h"
#include "database/data_base_paths.h"
#include "database/index_file_format.h"

namespace {

using namespace kestrel;

// Reads through the stream buffer, so no byte is skipped as white space; an empty file gives an
// empty vector.
std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A data base read whole; entries and positions as the record routines give them.
class DataBaseFiles {
 public:
  explicit DataBaseFiles(const std::string& base)
      : index_(readFile(menuDataBasePaths(base).index)), coordinates_(readFile(menuDataBasePaths(base).coordinates)) {}
  // The header fills the place of entry 0 and opens with the count; an empty index decodes as 0
  // and so has no entries.
  long entryCount() const { return long(single(index_, 0)); }
  float code(long k) const { return single(index_, std::size_t(k) * kIndexRecordSize + kCodeOffset); }
  // The positions of entry k as x, y pairs in doubles.
  std::vector<double> positions(long k) const {
    // Record numbers count from 1 and the last is included: records 6 to 15 give 10 positions, 20
    // doubles.
    long first = long(single(index_, std::size_t(k) * kIndexRecordSize + kFirstRecordOffset));
    long last = long(single(index_, std::size_t(k) * kIndexRecordSize + kLastRecordOffset));
    std::vector<double> xy;
    for (long r = first; r <= last; ++r) {
      std::size_t at = std::size_t(r - 1) * kCoordinateRecordSize;
      xy.push_back(single(coordinates_, at + kXOffset));
      xy.push_back(single(coordinates_, at + kYOffset));
    }
    return xy;
  }

 private:
  static float single(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return at + 4 <= bytes.size() ? decodeMbfSingle(bytes.data() + at) : 0.0f;
  }
  std::vector<std::uint8_t> index_, coordinates_;
};

// Borrows the context and the output file from main, which must keep both open while clipping
// runs.
class Clipper {
 public:
  Clipper(GEOSContextHandle_t context, std::FILE* out) : context_(context), out_(out) {}

  void clipOn(const std::vector<double>& ring, const DataBaseFiles& input) {
    // A GEOS ring must end on its first point, so that point is repeated: a triangle's 6 values
    // become 8.
    std::vector<double> closed = ring;
    closed.push_back(ring[0]);
    closed.push_back(ring[1]);
    GEOSCoordSequence* sequence =
        GEOSCoordSeq_copyFromBuffer_r(context_, closed.data(), unsigned(closed.size() / 2), 0, 0);
    // The ring takes over the sequence and the polygon takes over the ring, so destroying the
    // polygon frees all three.
    GEOSGeometry* polygon =
        GEOSGeom_createPolygon_r(context_, GEOSGeom_createLinearRing_r(context_, sequence), nullptr, 0);
    // Prepared once, before the loop, so that the tests of all lines share the work.
    const GEOSPreparedGeometry* prepared = GEOSPrepare_r(context_, polygon);
    for (long k = 1; k <= input.entryCount(); ++k) {
      std::vector<double> line = input.positions(k);
      // A line string needs two points, so an entry with fewer than four values writes nothing.
      if (line.size() < 4) continue;
      GEOSGeometry* geometry = GEOSGeom_createLineString_r(
          context_, GEOSCoordSeq_copyFromBuffer_r(context_, line.data(), unsigned(line.size() / 2), 0, 0));
      // Tested first because it spares lines wholly inside the costlier intersection. A line that
      // runs only along the border does not count as contained and goes on to the intersection.
      if (GEOSPreparedContains_r(context_, prepared, geometry) == 1) {
        write(geometry);
      } else if (GEOSPreparedDisjoint_r(context_, prepared, geometry) != 1) {
        GEOSGeometry* part = GEOSIntersection_r(context_, polygon, geometry);
        write(part);
        GEOSGeom_destroy_r(context_, part);
      }
      GEOSGeom_destroy_r(context_, geometry);
    }
    // The prepared geometry refers to the polygon, so it must be destroyed first.
    GEOSPreparedGeom_destroy_r(context_, prepared);
    GEOSGeom_destroy_r(context_, polygon);
  }

 private:
  // Takes collections apart by recursion. The type test catches those with a single part; an empty
  // one has no parts and writes nothing. Parts still belong to their parent and are not destroyed
  // here.
  void write(const GEOSGeometry* geometry) {
    int parts = GEOSGetNumGeometries_r(context_, geometry);
    if (parts > 1 || GEOSGeomTypeId_r(context_, geometry) >= GEOS_MULTIPOINT) {
      for (int i = 0; i < parts; ++i) write(GEOSGetGeometryN_r(context_, geometry, i));
      return;
    }
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(context_, geometry);
    unsigned size = 0;
    if (!sequence || !GEOSCoordSeq_getSize_r(context_, sequence, &size) || size == 0) return;
    // Two doubles a point, with no count or separator between pieces: 3 points take 48 bytes.
    buffer_.resize(2 * std::size_t(size));
    GEOSCoordSeq_copyToBuffer_r(context_, sequence, buffer_.data(), 0, 0);
    std::fwrite(buffer_.data(), sizeof(double), buffer_.size(), out_);
  }

  GEOSContextHandle_t context_;
  std::FILE* out_;
  std::vector<double> buffer_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: geos_clip INPUT BORDER OUTPUT\n");
    return 2;
  }
  // Both are read before the output is opened, so an unreadable data base leaves an existing
  // output file untouched.
  DataBaseFiles input(argv[1]), border(argv[2]);
  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out) return 1;
  GEOSContextHandle_t context = GEOS_init_r();
  Clipper clipper(context, out);
  // Each border entry clips on its own, so a line inside two overlapping borders is written twice.
  for (long k = 1; k <= border.entryCount(); ++k) {
    std::vector<double> ring = border.positions(k);
    if (ring.size() >= 6) clipper.clipOn(ring, input);
  }
  GEOS_finish_r(context);
  std::fclose(out);
}

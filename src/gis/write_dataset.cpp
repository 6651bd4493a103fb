/*
 * Creates a data base from the layers GDAL hands over, holding back the entries until the dataset
 * is destroyed. Creation checks the options, clears the place and opens the files to write, in a
 * staging folder when the target is virtual. Layers then put their entries into the shared
 * pending_, and the destructor runs finish, which writes them, copies staged files to their place
 * and adds the .PRJ file. A failure at that point removes the files again and is reported through
 * CPLError, as a destructor has no result to return.
 */
#include "gis/write_dataset.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "database/coordinate_file_format.h"
#include "files/file_opening.h"
#include "gis/header_text.h"
#include "gis/layer_schema.h"
#include "gis/spatial_reference.h"
#include "gis/virtual_files.h"
#include "gis/write_layer.h"

namespace kestrel::gis {

namespace {

// An option that is not given leaves the code at its default and counts as success; only text that
// does not parse as a number is refused.
bool readCode(CSLConstList options, const char* name, float& code) {
  const char* text = CSLFetchNameValue(options, name);
  if (text == nullptr) return true;
  std::optional<float> value = parseSingle(text);
  if (!value) {
    CPLError(CE_Failure, CPLE_IllegalArg, "KESTREL: the creation option %s=%s is not a code", name, text);
    return false;
  }
  code = *value;
  return true;
}

// Case does not matter in the value, and without the option `outer` keeps what the caller set, so
// polygons with holes are refused by default.
bool readHoles(CSLConstList options, bool& outer) {
  const char* text = CSLFetchNameValue(options, "HOLES");
  if (text == nullptr || EQUAL(text, "REFUSE")) return true;
  if (!EQUAL(text, "OUTER")) {
    CPLError(CE_Failure, CPLE_IllegalArg, "KESTREL: the creation option HOLES=%s is neither REFUSE nor OUTER", text);
    return false;
  }
  outer = true;
  return true;
}

std::vector<const std::string*> filesOf(const DataBasePaths& paths) {
  return {&paths.index, &paths.coordinates, &paths.nodes, &paths.projection};
}

// Makes room for the new data base's files, or reports why not.
bool clearPlace(const DataBasePaths& paths, bool overwrite) {
  bool taken = false;
  for (const std::string* path : filesOf(paths)) taken = taken || isVirtualFile(*path);
  if (!taken) return true;
  for (const std::string* path : filesOf(paths)) {
    // Every file is checked for a running writer before the first one is unlinked, so a busy data
    // base is refused with all its files still there, even with OVERWRITE=YES.
    if (writerLockRefusal(*path) != 0) {
      CPLError(CE_Failure, CPLE_AppDefined, "KESTREL: %s: another run is writing this data base", path->c_str());
      return false;
    }
  }
  if (!overwrite) {
    CPLError(CE_Failure, CPLE_AppDefined,
             "KESTREL: %s: a data base of that name exists (or one of its .NDX, .LSF, .NOD and .PRJ files); it is "
             "replaced only with the creation option OVERWRITE=YES",
             paths.index.c_str());
    return false;
  }
  for (const std::string* path : filesOf(paths)) {
    if (isVirtualFile(*path) && VSIUnlink(path->c_str()) != 0) {
      CPLError(CE_Failure, CPLE_FileIO, "KESTREL: %s: cannot be replaced: %s", path->c_str(), VSIStrerror(errno));
      return false;
    }
  }
  return true;
}

// A data base on a virtual file system is first written where the record
// routines can write it: a folder of its own under the system's temporary
// folder. Empty when it cannot be made (reported).
std::string makeStagingFolder() {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "kestrel-XXXXXX").string();
  if (error || ::mkdtemp(pattern.data()) == nullptr) {
    CPLError(CE_Failure, CPLE_FileIO, "KESTREL: no temporary folder to write the data base in: %s",
             VSIStrerror(errno));
    return {};
  }
  return pattern;
}

// Whether a file can be made at the path, leaving it empty (refused with why).
bool canCreate(const std::string& path) {
  // Opening for writing also empties a file already there, so this must come after clearPlace. It
  // finds a virtual file system that takes no files at creation, before features are gathered for
  // a data base that could not be copied there.
  VSILFILE* file = VSIFOpenL(path.c_str(), "wb");
  if (file == nullptr || VSIFCloseL(file) != 0) {
    CPLError(CE_Failure, CPLE_OpenFailed, "KESTREL: %s: cannot be created", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool readCreationSettings(CSLConstList options, CreationSettings& settings) {
  if (const char* title = CSLFetchNameValue(options, "TITLE")) settings.title = title;
  if (const char* corners = CSLFetchNameValue(options, "CORNERS")) {
    settings.corners = parseCorners(corners);
    if (!settings.corners) {
      CPLError(CE_Failure, CPLE_IllegalArg,
               "KESTREL: the creation option CORNERS=%s is not eight numbers x1,y1,x2,y2,x3,y3,x4,y4", corners);
      return false;
    }
  }
  settings.overwrite = CPLFetchBool(options, "OVERWRITE", false);
  DefaultCodes& codes = settings.defaults;
  // The chain stops at the first wrong option, so one failure is reported; the settings may then
  // be partly filled, and create drops them.
  return readHoles(options, settings.outerRingsOfHoles) && readCode(options, "LINE_CODE", codes.line) &&
         readCode(options, "POINT_CODE", codes.point) && readCode(options, "MULTIPOINT_CODE", codes.multiPoint) &&
         readCode(options, "POLYGON_CODE", codes.polygon);
}

GDALDataset* WriteDataSet::create(const char* name, CSLConstList options) {
  CreationSettings settings;
  if (!readCreationSettings(options, settings)) return nullptr;
  std::string indexPath = indexPathOpenedByBaseName(name);
  // A name that differs from the path the menu would open is not refused: the files go to the
  // derived path, and the warning tells the caller where to look.
  if (indexPath != name) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "KESTREL: %s: written as %s, the name by which the menu and the tools open it", name, indexPath.c_str());
  }
  DataBasePaths paths = newDataBasePaths(indexPath);
  if (!clearPlace(paths, settings.overwrite)) return nullptr;
  // For a local path the two sets of paths stay equal, and that equality is what later tells
  // writeOut and removeStaging that there is nothing to copy or clear.
  DataBasePaths staged = paths;
  if (isVirtualPath(indexPath)) {
    if (!canCreate(paths.index)) return nullptr;
    std::string folder = makeStagingFolder();
    if (folder.empty()) {
      VSIUnlink(paths.index.c_str());  // what canCreate made
      return nullptr;
    }
    staged = newDataBasePaths(folder + "/STAGED.NDX");
  }
  std::unique_ptr<WriteDataSet> dataset(new WriteDataSet(paths, staged, std::move(settings)));
  Place place{paths.index};
  if (!runGuarded(place, [&] { dataset->db_.emplace(staged, FileAccess::kReadWrite); })) {
    // This also takes away the empty index file made by canCreate and the staging folder. As db_
    // is still empty, the destructor that follows does not try to finish.
    dataset->removeWritten();
    return nullptr;
  }
  return dataset.release();
}

WriteDataSet::WriteDataSet(const DataBasePaths& paths, const DataBasePaths& staged, CreationSettings settings)
    : paths_(paths), staged_(staged), settings_(std::move(settings)) {}

WriteDataSet::~WriteDataSet() {
  // Without an open data base there is nothing to write, as when create failed.
  if (db_) finish();
  if (spatialReference_ != nullptr) spatialReference_->Release();
}

void WriteDataSet::finish() {
  // Everything there is to say comes before the writing, so that a failure
  // of the writing is the last word (ogr2ogr of GDAL 3.6 judges its run by it).
  for (const auto& layer : layers_) layer->warnOfChanges();
  Place place{paths_.index};
  bool written = runGuarded(place, [&] { writeOut(place); });
  // The data base is let go before its files are removed, on success and on failure alike.
  db_.reset();
  if (written) {
    removeStaging();
    return;
  }
  removeWritten();
  CPLError(CE_Failure, CPLE_FileIO, "KESTREL: %s: the data base could not be written whole: its files are removed",
           paths_.index.c_str());
}

void WriteDataSet::writeOut(Place& place) {
  pending_.writeTo(*db_, titleToWrite(), cornersToWrite(), place);
  if (staged_.index != paths_.index) {
    for (auto [from, to] : {std::pair{&staged_.index, &paths_.index}, std::pair{&staged_.coordinates, &paths_.coordinates},
                            std::pair{&staged_.nodes, &paths_.nodes}}) {
      // The place follows the file in hand, so that an error raised by the copy is reported
      // against the target and not the staged file.
      place.file = *to;
      copyVirtualFile(*from, *to);
    }
  }
  if (spatialReference_ != nullptr) {
    // The .PRJ file is never staged: it is plain text written through GDAL's file calls, which
    // reach a virtual path directly.
    place.file = paths_.projection;
    writeSpatialReference(paths_.projection, *spatialReference_);
  }
}

void WriteDataSet::removeStaging() {
  if (staged_.index == paths_.index) return;
  // The staged .PRJ path is tried too though nothing is written there; the result of each unlink
  // is ignored.
  for (const std::string* path : filesOf(staged_)) VSIUnlink(path->c_str());
  std::error_code error;
  // This removes the folder only once it is empty, and the error code keeps a failure from
  // throwing while the destructor runs.
  std::filesystem::remove(std::filesystem::path(staged_.index).parent_path(), error);
}

void WriteDataSet::removeWritten() {
  for (const std::string* path : filesOf(paths_)) VSIUnlink(path->c_str());
  removeStaging();
}

DataBaseTitle WriteDataSet::titleToWrite() {
  // A title given by the creation options or the first layer's name is
  // padded with blanks, so that no zero byte shows in the text files written
  // from the data base. The metadata item is the title of a data base the
  // driver read, the zero bytes that ended it dropped: they come back, so
  // that the round trip gives the same files.
  std::optional<std::string> title = settings_.title;
  char padding = ' ';
  if (!title) {
    if (const char* item = GetMetadataItem(kTitleItem)) {
      title = item;
      padding = '\0';
    }
  }
  if (!title) title = layers_.empty() ? std::string() : std::string(layers_.front()->GetDescription());
  if (title->size() > kTitleLength) {
    CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: the title '%s' is cut to its first %zu characters",
             paths_.index.c_str(), title->c_str(), kTitleLength);
  }
  // One call both cuts and pads: a longer title loses its end, a shorter one is filled up to
  // kTitleLength with the padding chosen above.
  title->resize(kTitleLength, padding);
  return *title;
}

CornerPositions WriteDataSet::cornersToWrite() {
  if (settings_.corners) return *settings_.corners;
  CornerPositions corners;
  int found = 0;
  for (int i = 0; i < kCornerCount; ++i) {
    const char* item = GetMetadataItem(cornerItem(i));
    if (item == nullptr) continue;
    std::optional<Position> corner = parseCorner(item);
    if (!corner) {
      CPLError(CE_Warning, CPLE_AppDefined, "KESTREL: %s: the metadata item %s=%s is not two numbers",
               paths_.index.c_str(), cornerItem(i), item);
      continue;
    }
    corners[std::size_t(i)] = *corner;
    ++found;
  }
  // The metadata corners count only as a full set. With three good items and one unreadable, found
  // is 3, both warnings appear and the extent is used; with no items at all the extent is taken
  // silently.
  if (found == kCornerCount) return corners;
  if (found > 0) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "KESTREL: %s: not all of CORNER_1 to CORNER_4 are given: the corners are those of the data's extent",
             paths_.index.c_str());
  }
  return pending_.extentCorners();
}

OGRLayer* WriteDataSet::GetLayer(int index) {
  if (index < 0 || index >= GetLayerCount()) return nullptr;
  return layers_[std::size_t(index)].get();
}

int WriteDataSet::TestCapability(const char* capability) { return EQUAL(capability, ODsCCreateLayer); }

char** WriteDataSet::GetFileList() {
  CPLStringList files;
  for (const std::string* path : {&paths_.index, &paths_.coordinates, &paths_.nodes}) files.AddString(path->c_str());
  // The .PRJ file is listed only when a layer has brought a reference, the same condition under
  // which writeOut makes it.
  if (spatialReference_ != nullptr) files.AddString(paths_.projection.c_str());
  return files.StealList();
}

OGRLayer* WriteDataSet::ICreateLayer(const char* name, OGRSpatialReference* spatialReference, OGRwkbGeometryType type,
                                     char**) {
  // Undefined references are passed over, so the data base takes the first real one, even from a
  // later layer.
  if (spatialReference != nullptr && !isUndefinedReference(*spatialReference)) {
    if (spatialReference_ == nullptr) {
      // The clone belongs to the dataset, which releases it in its destructor; the caller keeps
      // its own.
      spatialReference_ = spatialReference->Clone();
    } else if (!spatialReference_->IsSame(spatialReference)) {
      CPLError(CE_Warning, CPLE_AppDefined,
               "KESTREL: %s: layer '%s' has another spatial reference than the first layer; a data base has one, "
               "the first layer's, and this layer's coordinates are written as they are",
               paths_.index.c_str(), name);
    }
  }
  // The layer keeps references to paths_.index, settings_ and pending_, so these must outlive it;
  // they are declared before layers_ and thus destroyed after it. Holding layers by pointer keeps
  // the returned address valid when the vector grows.
  layers_.push_back(std::make_unique<WriteLayer>(*this, paths_.index, name, type, settings_, pending_));
  return layers_.back().get();
}

}  // namespace kestrel::gis

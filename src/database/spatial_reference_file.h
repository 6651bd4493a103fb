// The optional spatial reference file of a data base (".PRJ" beside its three
// files): the coordinate reference system of its positions as well-known
// text. The three files never hold one, so an operation that keeps the
// positions' meaning carries the file from its input to its output.
#pragma once

#include "database/data_base_paths.h"

namespace kestrel {

// Makes the output's spatial reference file a copy of the input's, or, when
// the input has none, removes one the output's name still has from before,
// so that no stale reference is left beside new positions. The output's file
// is its `projection` path, else the one its index path spells. Raises the
// error of a failed read, write or removal.
void carrySpatialReference(const DataBasePaths& input, const DataBasePaths& output);

// The spatial reference file that goes with an ASCII interchange file, which
// export writes and import reads: its name with the extension ".PRJ" for its
// own. `existing`: only where there is such a file (else empty).
std::string spatialReferenceBesideText(const std::string& textPath, bool existing);

}  // namespace kestrel

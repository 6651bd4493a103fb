# Reads every layer of each data source given with geopandas (through
# fiona), as a GIS user would, and prints for each layer its name, how many
# features geopandas read, how many osgeo counts, the geometry types and
# whether every geometry is valid for shapely (a line of one position, shown
# as that position twice, is not). Any failure to read a layer ends the
# script with its error.
import sys

import fiona
import geopandas
from osgeo import ogr

# fiona opens only the drivers of its own table: the one line a user adds.
fiona.supported_drivers["KESTREL"] = "raw"

for path in sys.argv[1:]:
    counted = ogr.Open(path)
    for name in fiona.listlayers(path):
        frame = geopandas.read_file(path, layer=name)
        kinds = ",".join(sorted(str(kind) for kind in frame.geom_type.unique()))
        valid = bool(frame.geometry.is_valid.all()) if len(frame) else True
        print("%s %s read=%d count=%d types=%s valid=%s" % (path, name, len(frame),
              counted.GetLayerByName(name).GetFeatureCount(), kinds, valid))

# Prints what osgeo.ogr reads from a data source: its metadata, and for each
# layer its name, geometry type, feature count and features. Real fields and
# coordinates are printed as the 16 hex digits of their doubles, so that the
# test that reads this compares them bit for bit.
import struct
import sys

from osgeo import gdal, ogr


def bits(value):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", value))[0]


def positions(geometry):
    if geometry is None or geometry.IsEmpty():
        return []
    kind = ogr.GT_Flatten(geometry.GetGeometryType())
    if kind == ogr.wkbPoint:
        return [(geometry.GetX(), geometry.GetY())]
    if kind in (ogr.wkbLineString, ogr.wkbLinearRing):
        return [point[:2] for point in geometry.GetPoints()]
    if kind == ogr.wkbPolygon:
        return positions(geometry.GetGeometryRef(0))
    return [p for i in range(geometry.GetGeometryCount()) for p in positions(geometry.GetGeometryRef(i))]


def field_text(feature, definition, index):
    value = feature.GetField(index)
    if value is None:
        return "null"
    if isinstance(value, bool):
        return str(int(value))
    if definition.GetFieldDefn(index).GetType() == ogr.OFTReal:
        return bits(value)
    return str(value)


def main():
    gdal.UseExceptions()
    dataset = gdal.OpenEx(sys.argv[1], gdal.OF_VECTOR)
    for key, value in sorted(dataset.GetMetadata().items()):
        print("META %s=[%s]" % (key, value))
    for i in range(dataset.GetLayerCount()):
        layer = dataset.GetLayer(i)
        definition = layer.GetLayerDefn()
        print("LAYER %s %s %d" % (layer.GetName(), ogr.GeometryTypeToName(layer.GetGeomType()),
                                  layer.GetFeatureCount()))
        for feature in layer:
            fields = " ".join("%s=%s" % (definition.GetFieldDefn(j).GetName(), field_text(feature, definition, j))
                              for j in range(definition.GetFieldCount()))
            points = " ".join("%s,%s" % (bits(x), bits(y)) for x, y in positions(feature.GetGeometryRef()))
            print("F %d %s | %s" % (feature.GetFID(), fields, points))


main()

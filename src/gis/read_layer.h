// What the layers of an existing data base share: they belong to its
// ReadDataSet, and every change asked of them is refused, since a data base
// is never changed in place.
#pragma once

#include <ogrsf_frmts.h>

namespace kestrel::gis {

class ReadDataSet;

class ReadLayer : public OGRLayer {
 public:
  explicit ReadLayer(ReadDataSet& dataset) : dataset_(dataset) {}
  GDALDataset* GetDataset() override;
  OGRErr CreateField(OGRFieldDefn*, int) override;
  OGRErr DeleteFeature(GIntBig) override;

 protected:
  OGRErr ICreateFeature(OGRFeature*) override;
  OGRErr ISetFeature(OGRFeature*) override;
  ReadDataSet& dataset_;
};

}  // namespace kestrel::gis

# Loads every layer of each data source given in PyQGIS (offscreen), as
# QGIS's Add Vector Layer does, reads every feature and renders the layers
# into an image, then prints for each layer its name, validity, feature
# counts, whether QGIS sees a spatial index, and every message QGIS logged.
import sys

from qgis.core import (QgsApplication, QgsFeatureSource, QgsMapRendererSequentialJob, QgsMapSettings,
                       QgsVectorLayer)
from qgis.PyQt.QtCore import QSize

application = QgsApplication([], False)
application.initQgis()
logged = []
QgsApplication.messageLog().messageReceived.connect(
    lambda message, tag, level: logged.append("%s %d %s" % (tag, int(level), message)))

# Layers are closed before QGIS is, not by Python's clean-up after it.
kept = []
for path in sys.argv[1:]:
    layers = []
    whole = QgsVectorLayer(path, "all", "ogr")
    kept.append(whole)
    for name in [sub.split("!!::!!")[1] for sub in whole.dataProvider().subLayers()]:
        layer = QgsVectorLayer(path + "|layername=" + name, name, "ogr")
        read = sum(1 for _ in layer.getFeatures())
        indexed = layer.dataProvider().hasSpatialIndex() == QgsFeatureSource.SpatialIndexPresent
        print("%s %s valid=%s count=%d read=%d index=%s" % (path, name, layer.isValid(), layer.featureCount(),
                                                            read, indexed))
        layers.append(layer)
    settings = QgsMapSettings()
    settings.setLayers(layers)
    settings.setOutputSize(QSize(200, 150))
    settings.setExtent(layers[0].extent())
    job = QgsMapRendererSequentialJob(settings)
    job.start()
    job.waitForFinished()
    print("%s rendered=%s" % (path, not job.renderedImage().isNull()))
    kept += layers

application.processEvents()
for message in logged:
    print("LOGGED", message)
del layer, layers, whole, job, settings
kept.clear()
application.exitQgis()

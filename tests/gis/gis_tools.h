// What the tests of the GIS driver share: runs of the real GDAL tools and of
// the system's Python with the built plugin on GDAL_DRIVER_PATH, data bases
// imported by the program, and what a data base's files hold written the way
// dump_data_base.py prints what GDAL reads.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace kestrel::gis::testing {

struct CommandRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// Runs `command` through /bin/sh in the current directory, with the folder
// of the built plugin as GDAL_DRIVER_PATH.
CommandRun runWithPlugin(const std::string& command);

bool haveGdalTools();         // ogrinfo and ogr2ogr
bool haveSystemPythonGdal();  // /usr/bin/python3 with osgeo

// The command that runs the system's Python on a script of this folder.
std::string pythonScript(const std::string& script);
// Runs the system's Python on `code`, with the plugin on GDAL_DRIVER_PATH.
CommandRun runPython(const std::string& code);

// Imports an ASCII interchange file with the program (menu choice 5).
void importWithProgram(const std::string& asciiFile, const std::string& base);
// Copies a file of the sample data (examples/ or tests/gis/data/) here.
void copySample(const std::string& relativePath);

// A data base as dump_data_base.py prints it, from the bytes of its files:
// the layers it holds, each with its entries (firstRecord above 0) in entry
// order, the polygons' open pieces as lines, and the nodes of its node file.
std::string expectedDump(const std::string& base);
// What dump_data_base.py prints for a data source.
CommandRun pythonDump(const std::string& path);

std::string fileBytes(const std::string& path);

}  // namespace kestrel::gis::testing

#define SKIP_WITHOUT_GDAL_TOOLS()                                                      \
  if (!::kestrel::gis::testing::haveGdalTools()) GTEST_SKIP() << "gdal-bin is not installed"
#define SKIP_WITHOUT_PYTHON_GDAL()                                                     \
  if (!::kestrel::gis::testing::haveSystemPythonGdal()) GTEST_SKIP() << "python3-gdal is not installed"

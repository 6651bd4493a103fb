// The tests of one reader over the damage table: each runs in a directory of
// its own holding D damaged as its case says.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/damage_table.h"
#include "support/temp_dir.h"

namespace kestrel::test {

class DamageTable : public ::testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override {
    writeSoundDataBase();
    GetParam().damage();
  }
  TempDir dir_;
};

// Instantiates the tests of a reader's DamageTable on every case, by name.
#define KESTREL_DAMAGE_TABLE_CASES()                                                                       \
  INSTANTIATE_TEST_SUITE_P(Cases, DamageTable, ::testing::ValuesIn(::kestrel::test::damageCases()),      \
                           [](const auto& info) { return std::string(info.param.name); })

}  // namespace kestrel::test

// The records stores a contract test runs its cases against: the SQLite files, and a fresh
// database on the tests' private PostgreSQL cluster (skipped, and said so, without PostgreSQL).
#pragma once

#include "tests/support/pg_cluster.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace veldar::testing {

enum class Store { SQLite, PostgreSQL };

inline std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
  return info.param == Store::SQLite ? "SQLite" : "PostgreSQL";
}

// A data folder and, for PostgreSQL, the URL of a database of its own ("" for the files). A
// derived SetUp calls this one first and returns when it skipped or failed.
class StoreKindTest : public ::testing::TestWithParam<Store> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dataDir_.isValid());
    if (GetParam() != Store::PostgreSQL) return;
    PgCluster& cluster = PgCluster::Shared();
    if (!cluster.available()) GTEST_SKIP() << "PostgreSQL tests skipped: " << cluster.problem().toStdString();
    url_ = cluster.NewDatabase();
    ASSERT_FALSE(url_.isEmpty());
  }
  bool Ready() const { return !IsSkipped() && !HasFailure(); }

  QTemporaryDir dataDir_;
  QString url_;
};

}  // namespace veldar::testing

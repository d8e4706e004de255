// The listing over a folder of many generated files, the kind the
// benchmarks measure: whatever the buffer sizes and read paths do, the
// rows must be exactly those the generator wrote as listable.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eskd/listing.h"
#include "eskd/row_order.h"
#include "tests/support/fixture.h"
#include "tests/support/generated_folder.h"

namespace {

using bench_fixture::ExpectedRow;

std::vector<eskd::FileRow> Want(const std::vector<ExpectedRow>& rows, std::string_view filter) {
  std::vector<eskd::FileRow> want;
  for (const ExpectedRow& r : rows) {
    if (r.org_number.compare(0, filter.size(), filter) != 0) continue;
    want.push_back({r.name, r.org_number, r.period, r.status});
  }
  std::sort(want.begin(), want.end(), [](const eskd::FileRow& a, const eskd::FileRow& b) {
    return eskd::RowNameLess(a.name, b.name);
  });
  return want;
}

TEST(GeneratedFolder, ListsExactlyTheListableFiles) {
  for (std::uint64_t seed : {1u, 1412u}) {
    testing_fixture::TempDir dir;
    bench_fixture::FolderContents c = bench_fixture::GenerateFolder(dir.path(), 3000, seed);
    ASSERT_GE(c.large_files, 1u);
    for (const char* filter : {"", "5", "55", " 1 "}) {
      EXPECT_EQ(eskd::ListFolder(dir.path(), filter), Want(c.rows, eskd::TrimFilter(filter)))
          << "seed " << seed << " filter '" << filter << "'";
    }
  }
}

TEST(GeneratedFolder, IsDeterminedBySeedAndHasTheIntendedMix) {
  bench_fixture::FolderContents a = bench_fixture::DescribeFolder(5000, 7);
  bench_fixture::FolderContents b = bench_fixture::DescribeFolder(5000, 7);
  bench_fixture::FolderContents other = bench_fixture::DescribeFolder(5000, 8);
  EXPECT_EQ(a.bytes, b.bytes);
  ASSERT_EQ(a.rows.size(), b.rows.size());
  for (std::size_t i = 0; i < a.rows.size(); ++i) EXPECT_EQ(a.rows[i].name, b.rows[i].name);
  EXPECT_NE(a.bytes, other.bytes);

  // About 60 % listed, 90 % ".xml", one large file in 2,500, and the
  // small files 1 to 3 KB each.
  EXPECT_NEAR(a.rows.size(), 3000, 150);
  EXPECT_NEAR(a.xml_files, 4500, 150);
  EXPECT_EQ(a.large_files, 2u);
  EXPECT_GT(a.bytes, 5000u * 1024 + 2 * 256 * 1024);
  EXPECT_LT(a.bytes, 5000u * 3200 + 2 * 513 * 1024);
}

}  // namespace

// Folders that look like a bookkeeping bureau's export folder, for the
// benchmarks and for tests that need many files.
//
// A folder is fully determined by its file count and seed: the same
// (files, seed) always gives the same names and the same bytes. Of the
// files, about
//   60 %  eSKD uploads of period 201412, half version 3.0 and half 6.0,
//   10 %  eSKD uploads of other periods,
//   20 %  ".xml" files that are no eSKD uploads (invoices, exports),
//   10 %  other files (PDF, text, CSV),
// each 1 to 3 KB, plus a few large eSKD uploads without a period, which a
// listing must read to their end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench_fixture {

// A row the list must show for the folder under the empty filter.
struct ExpectedRow {
  std::string name;
  std::string org_number;
  std::string period;
  std::string status;  // "OK" or "FEL"
};

struct FolderContents {
  std::size_t files = 0;          // entries written
  std::size_t xml_files = 0;      // entries whose name ends in ".xml" in any case
  std::size_t large_files = 0;    // recognised uploads read to their end
  std::size_t bytes = 0;          // total size of all files
  std::vector<ExpectedRow> rows;  // in the order the files were written
};

// What GenerateFolder would write, without writing anything.
FolderContents DescribeFolder(std::size_t files, std::uint64_t seed);

// Writes the folder's files into `dir`, which must exist and hold none of
// them. Throws std::runtime_error when a file cannot be written.
FolderContents GenerateFolder(const std::string& dir, std::size_t files, std::uint64_t seed);

// A folder for (files, seed) under $TMPDIR (default /tmp), generated on
// first use and reused afterwards: a stamp beside it is written only once
// the folder is complete, so an interrupted run starts it over.
std::string CachedFolder(std::size_t files, std::uint64_t seed);

// The bytes of an eSKD 3.0 upload of about `bytes` bytes with CR LF line
// ends: the header, the organisation number and period, then as many
// amount lines as it takes. The source of an adaptation.
std::string LargeFelUpload(std::size_t bytes, std::uint64_t seed);

}  // namespace bench_fixture

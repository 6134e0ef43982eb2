#pragma once
// What the export tests need around the real LibreOffice: the test workbook,
// a check that no application of this test program is left running, and an
// independent read-back of saved workbooks through LibreOffice's own CSV
// converter.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ferovia::test {

// The .xls made from route-workbook.fods at build time, copied to dir/name.
std::filesystem::path copyTestWorkbook(const std::filesystem::path& dir, const std::string& name);

std::string fileBytes(const std::filesystem::path& path);

// Office processes started by this test program that still run (their
// command lines carry our process id), and private profiles not removed.
std::vector<int> officeProcessesLeft();
std::vector<std::filesystem::path> privateProfilesLeft();
// True once the process no longer exists (reaped).
bool processGone(int pid);
// Kills what officeProcessesLeft() finds, the application before its launcher.
void killOfficeProcessesLeft();

// Cells of one worksheet as LibreOffice writes them to CSV: values as shown,
// formulas as written ("=SUM(A6:A200)").
class SheetText {
public:
    explicit SheetText(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows)) {}
    // Rows and columns from 1; "" for an empty cell or beyond the data.
    std::string cell(int row, int column) const;
    // Columns 1 to 16 of the row, joined with commas.
    std::string stepRow(int row) const;

private:
    std::vector<std::vector<std::string>> rows_;
};

// Every worksheet of every workbook, keyed "<file stem>-<sheet name>", in one
// run of the converter.
std::map<std::string, SheetText> readBackSheets(const std::vector<std::filesystem::path>& workbooks);

}  // namespace ferovia::test

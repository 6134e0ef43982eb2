/*
 * Records what the doubles receive, for tests to inspect. The fake port logs each byte with the
 * clock's time and the number of the write that carried it. The caption log keeps the latest text
 * per control beside every change. The temporary working folder sets the process's current
 * directory and restores it.
 */
#include "TestSupport.h"

#include <fstream>
#include <random>
#include <sstream>

namespace ferovia::test {

void FakeStationPort::write(std::span<const uint8_t> bytes)
{
    // Bytes of one call share its time and write number: write({5,1}) then write({112}) give
    // numbers 0, 0, 1 and writeCount 2.
    for (uint8_t b : bytes) written_.push_back({b, clock_.now(), writes_});
    ++writes_;
}

std::vector<uint8_t> FakeStationPort::writtenValues() const
{
    std::vector<uint8_t> values;
    for (const WrittenByte& b : written_) values.push_back(b.value);
    return values;
}

void CaptionLog::setCaption(std::string_view control, std::string_view text)
{
    current_[std::string(control)] = std::string(text);
    changes_.push_back(std::string(control) + ": " + std::string(text));
}

std::string CaptionLog::operator[](const std::string& control) const
{
    auto it = current_.find(control);
    return it == current_.end() ? std::string() : it->second;
}

std::string inCurrentFolder()
{
    const std::u8string folder = std::filesystem::current_path().u8string();
    return " dans le dossier «\u00A0" + std::string(folder.begin(), folder.end()) + "\u00A0»";
}

TempWorkingDir::TempWorkingDir()
{
    std::random_device rd;
    previous_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("ferovia-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
}

TempWorkingDir::~TempWorkingDir()
{
    std::error_code ec;
    // The working directory is restored before the folder is removed, and error codes keep the
    // destructor from throwing.
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(dir_, ec);
}

void TempWorkingDir::write(const std::filesystem::path& relative, std::string_view content) const
{
    std::filesystem::path full = dir_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
}

std::string TempWorkingDir::read(const std::filesystem::path& relative) const
{
    std::ifstream in(dir_ / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace ferovia::test
